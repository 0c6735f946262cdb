#pragma once

#include <cstdint>

namespace korvalt::platform {

// Key-event flags as every layer above the backends speaks them. On Linux Command is the Control
// key, Option is Alt, Control is Super.
namespace EventFlags {
constexpr std::uint64_t command = 0x100000;
constexpr std::uint64_t option = 0x80000;
constexpr std::uint64_t control = 0x40000;
constexpr std::uint64_t shift = 0x20000;
constexpr std::uint64_t capsLock = 0x10000;
} // namespace EventFlags

} // namespace korvalt::platform
