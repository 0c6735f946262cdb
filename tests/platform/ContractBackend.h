#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace korvalt::test {

// One backend of a contract suite: a name for the test output and a maker of its rig, the
// backend together with what a test needs to drive it as the desktop would.
template<typename Rig> struct ContractBackend {
    const char *name;
    std::function<std::unique_ptr<Rig>()> make;

    friend void PrintTo(const ContractBackend &backend, std::ostream *out) { *out << backend.name; }
};

// Names each instantiated case after its backend ("Fake", "X11").
inline constexpr auto backendName = [](const auto &info) { return std::string(info.param.name); };

} // namespace korvalt::test
