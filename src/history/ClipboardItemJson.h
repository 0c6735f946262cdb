#pragma once

#include "history/ClipboardItem.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvalt {

// The JSON form of entries, written directly into one buffer and read by a parser for exactly
// this shape (large Base64 values are decoded straight from the input, never copied first).

// Compact, keys in field order, absent fields left out. Nothing when an entry cannot be
// represented (a date that is not a valid time).
std::optional<QByteArray> encodeItem(const ClipboardItem &item);
std::optional<QByteArray> encodeItems(const QList<ClipboardItem> &items);
// One entry appended to `out`; false (and `out` unspecified) when it cannot be represented.
bool appendItem(QByteArray &out, const ClipboardItem &item);
// About how many bytes `appendItem` adds, to reserve room ahead.
qsizetype estimatedJsonSize(const ClipboardItem &item);
// The same appended to `out`, reserving `spare` bytes beyond it so that what the caller appends
// next needs no reallocation; false (and `out` unspecified) when an entry cannot be represented.
bool appendItems(const QList<ClipboardItem> &items, QByteArray &out, qsizetype spare = 0);

// A JSON string literal of `text` in UTF-8 appended to `out`: quotes, backslashes and control
// characters escaped, nothing else.
void appendJsonString(QByteArray &out, QStringView text);

struct DecodedItems {
    std::optional<QList<ClipboardItem>> items;
    QString error; // a description of the first fault when `items` is empty
};

// One bad entry fails the whole array.
DecodedItems decodeItems(QByteArrayView json);
std::optional<ClipboardItem> decodeItem(QByteArrayView json, QString *error = nullptr);

} // namespace korvalt
