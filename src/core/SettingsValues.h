#pragma once

#include <QDateTime>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace korvalt {

// Parsers for values as the settings file gives them back at the next launch. The file keeps
// every value as text: a Boolean comes back as "true"/"false", a number as its digits, a
// one-element list as a plain text and an empty list as no value; only the launch that stored a
// value sees its own type.

// A Boolean, or its text form exactly; anything else is none.
std::optional<bool> storedBoolean(const QVariant &stored);

// A finite number, or a text that reads as one; anything else is none.
std::optional<double> storedNumber(const QVariant &stored);

// A number from 0 to 1.
std::optional<double> storedFraction(const QVariant &stored);

// A text, possibly empty.
std::optional<QString> storedText(const QVariant &stored);

// A valid date and time.
std::optional<QDateTime> storedDate(const QVariant &stored);

// A list of texts, also a one-element list read back as a plain text (an empty text is an
// empty list). None when absent or when any element is not a text.
std::optional<QStringList> storedStringList(const QVariant &stored);

// Readers of one setting as its type, used by every reader of the settings file. An absent value
// gives the fallback without a word; a value that cannot be read as the type gives the fallback
// with one line on the Defaults log naming the key and the fallback. Nothing is written: the value
// stays as stored until the user changes that setting.

// Logs that the value under the key is not `typeName` and what stands in for it.
void logUnreadableSetting(const QString &key, const QString &typeName, const QString &standIn);

// The value under the key as `parse` reads it; none when absent or unreadable (logged, with
// `standIn` naming what the caller uses instead).
template<typename Parse>
auto readSetting(const QSettings &settings, const QString &key, Parse parse, const QString &typeName,
    const QString &standIn) -> decltype(parse(QVariant()))
{
    const QVariant stored = settings.value(key);
    if (!stored.isValid())
        return std::nullopt;
    auto value = parse(stored);
    if (!value)
        logUnreadableSetting(key, typeName, standIn);
    return value;
}

bool readBoolean(const QSettings &settings, const QString &key, bool fallback);
// A number from 0 to 1, or none (logged with `standIn` when unreadable).
std::optional<double> readFraction(const QSettings &settings, const QString &key, const QString &standIn);
// One of the given texts (the raw values of a choice).
QString readChoice(const QSettings &settings, const QString &key, const QStringList &choices, const QString &fallback);

} // namespace korvalt
