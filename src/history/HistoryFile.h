#pragma once

#include <QByteArrayView>
#include <QString>

namespace korvalt::HistoryFile {

// Replaces the file atomically: a temporary file in the same folder, then a rename over the path.
// The file is left private to the user (0600) and its folder too (0700), whatever they were
// before; a symbolic link at the path is replaced itself, never written through. The content is
// `head` then `body`, written in two parts so that a large body is never copied. False when
// anything failed; the old file is then untouched.
bool writeAtomically(const QString &path, QByteArrayView head, QByteArrayView body);

// Creates the folder and any missing parents; the last folder is private to the user (0700).
void createPrivateFolder(const QString &path);

} // namespace korvalt::HistoryFile
