#pragma once

#include <QVariant>

#include <optional>

namespace korvalt {

// A Boolean setting: a Boolean value, or its text form "true"/"false" as the settings file gives
// it back in the next process; anything else is no Boolean.
std::optional<bool> storedBoolean(const QVariant &stored);

} // namespace korvalt
