#pragma once

#include "theme/Symbols.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace korvalt {

// The conversions the transform menu offers for an entry's text, in menu order.
enum class TextTransform {
    uppercase,
    lowercase,
    titleCase,
    trim,
    jsonFormat,
    urlEncode,
    urlDecode,
    base64Encode,
    base64Decode,
    removeDiacritics,
};

inline constexpr std::array allTextTransforms {TextTransform::uppercase, TextTransform::lowercase,
    TextTransform::titleCase, TextTransform::trim, TextTransform::jsonFormat, TextTransform::urlEncode,
    TextTransform::urlDecode, TextTransform::base64Encode, TextTransform::base64Decode,
    TextTransform::removeDiacritics};

// The case name ("uppercase", "titleCase", ...).
QString rawValue(TextTransform transform);
// Exactly the ten case names, case-sensitive.
std::optional<TextTransform> textTransformFromRaw(QStringView raw);

// The localised menu title ("transform." and the case name), looked up at every call.
QString title(TextTransform transform);
// The menu symbol.
Symbol icon(TextTransform transform);

// The converted text, or nothing when the transform cannot apply to this text. No side effects.
std::optional<QString> apply(TextTransform transform, const QString &text);

// A JSON object or array written again with sorted keys, two-blank indent and escaped slashes;
// nothing for anything else.
std::optional<QString> formatJSON(const QString &text);

} // namespace korvalt
