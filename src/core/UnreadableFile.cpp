#include "core/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvalt {

std::optional<QString> moveUnreadableAside(const QString &path, const QDateTime &now)
{
    const QFileInfo info(path);
    const QString stem = info.dir().filePath(
        info.completeBaseName() + QStringLiteral(".unreadable-") + now.toString(QStringLiteral("yyyyMMdd'T'HHmmss")));
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    QString target = stem + suffix;
    for (int attempt = 2; QFileInfo::exists(target); ++attempt)
        target = stem + QStringLiteral("-%1").arg(attempt) + suffix;
    if (!QFile::rename(path, target))
        return std::nullopt;
    return target;
}

} // namespace korvalt
