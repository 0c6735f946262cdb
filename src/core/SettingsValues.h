#pragma once

#include <QStringList>
#include <QVariant>

#include <optional>

namespace korvalt {

// Readers for values as the settings file gives them back at the next launch. The file keeps
// every value as text: a Boolean comes back as "true"/"false", a one-element list as a plain
// text and an empty list as no value; only the launch that stored a value sees its own type.

// A Boolean, or its text form exactly; anything else is none.
std::optional<bool> storedBoolean(const QVariant &stored);

// A list of texts, also a one-element list read back as a plain text (an empty text is an
// empty list). None when absent or when any element is not a text.
std::optional<QStringList> storedStringList(const QVariant &stored);

} // namespace korvalt
