#pragma once

#include "platform/CloudDatabase.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace korvalt::test {

inline const QDateTime recordDate = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);

// A zone record as the other devices write a text entry; tests change fields from there.
inline platform::CloudRecord textRecord(const QUuid &id, const QString &text, const QDateTime &createdAt = recordDate)
{
    platform::CloudRecord record;
    record.recordName = id.toString(QUuid::WithoutBraces).toUpper();
    record.recordType = QStringLiteral("ClipboardItem");
    record.fields.insert(QStringLiteral("kind"), QStringLiteral("text"));
    record.fields.insert(QStringLiteral("createdAt"), createdAt);
    record.fields.insert(QStringLiteral("text"), text);
    return record;
}

} // namespace korvalt::test
