#include "history/HistoryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace korvalt::HistoryFile {

namespace {
constexpr QFile::Permissions privateFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions privateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
} // namespace

bool writeAtomically(const QString &path, QByteArrayView head, QByteArrayView body)
{
    const QFileInfo existing(path);
    const QFile::Permissions mode = existing.exists() ? existing.permissions() : privateFile;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(mode);
    // Without a commit the temporary file is discarded and the old history stays.
    return file.write(head.data(), head.size()) == head.size() && file.write(body.data(), body.size()) == body.size()
        && file.commit();
}

void createPrivateFolder(const QString &path)
{
    const QFileInfo folder(path);
    if (folder.exists())
        return;
    QDir().mkpath(folder.absolutePath());
    QDir().mkdir(folder.absoluteFilePath(), privateFolder);
}

std::optional<QString> moveAside(const QString &path, const QDateTime &now)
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

} // namespace korvalt::HistoryFile
