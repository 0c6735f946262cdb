#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace korvalt::HistoryFile {

// Replaces the file atomically (temporary file, then rename). A new file is private to the
// user (0600); a replaced one keeps its mode. The content is `head` then `body`, written in two
// parts so that a large body is never copied. False when anything failed.
bool writeAtomically(const QString &path, QByteArrayView head, QByteArrayView body);

// Creates the folder and any missing parents; the last folder is private to the user (0700).
void createPrivateFolder(const QString &path);

// Renames an unreadable history to "<name>.unreadable-<local time>.<suffix>" in its folder so
// that the next write does not replace it. Gives the new path.
std::optional<QString> moveAside(const QString &path, const QDateTime &now = QDateTime::currentDateTime());

} // namespace korvalt::HistoryFile
