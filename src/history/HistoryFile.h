#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

#include <sys/types.h>

namespace korvalt::HistoryFile {

// One version of the file: replacing or rewriting it changes at least one of these.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;
    bool operator==(const Identity &) const = default;
};

// Nothing when there is no file at the path.
std::optional<Identity> identityOf(const QString &path);
std::optional<Identity> identityOf(int descriptor);

// What a write did: the identity of the file it left, or the system's reason why it left none.
struct WriteResult {
    std::optional<Identity> written;
    QString error;
};

// Replaces the file atomically: a temporary file in the same folder, then a rename over the path.
// The file is left private to the user (0600) and its folder too (0700), whatever they were
// before; a symbolic link at the path is replaced itself, never written through. The content is
// `head` then `body`, written in two parts so that a large body is never copied. When anything
// fails the old file is untouched.
WriteResult writeAtomically(const QString &path, QByteArrayView head, QByteArrayView body);

// Creates the folder and any missing parents; the last folder is private to the user (0700).
void createPrivateFolder(const QString &path);

} // namespace korvalt::HistoryFile
