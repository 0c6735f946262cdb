#include "history/HistoryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvalt::HistoryFile {

namespace {
constexpr mode_t privateFileMode = 0600;
constexpr mode_t privateFolderMode = 0700;

bool writeAll(int descriptor, QByteArrayView bytes)
{
    const char *next = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(descriptor, next, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

// A new file with a unique name next to `path`, created 0600 (mkstemp's mode), open for writing.
int createTemporaryBeside(const QByteArray &path, QByteArray &temporary)
{
    temporary = path + ".XXXXXX";
    return ::mkostemp(temporary.data(), O_CLOEXEC);
}

} // namespace

bool writeAtomically(const QString &path, QByteArrayView head, QByteArrayView body)
{
    const QByteArray target = QFile::encodeName(path);
    ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), privateFolderMode);
    QByteArray temporary;
    const int descriptor = createTemporaryBeside(target, temporary);
    if (descriptor < 0)
        return false;
    // Flushed before the rename, so that a crash leaves either the old file or the whole new one.
    const bool written = ::fchmod(descriptor, privateFileMode) == 0 && writeAll(descriptor, head)
        && writeAll(descriptor, body) && ::fsync(descriptor) == 0;
    const bool closed = ::close(descriptor) == 0;
    // rename() replaces the directory entry itself: a link there is dropped, its target untouched.
    if (!written || !closed || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void createPrivateFolder(const QString &path)
{
    const QFileInfo folder(path);
    if (folder.exists())
        return;
    QDir().mkpath(folder.absolutePath());
    QDir().mkdir(folder.absoluteFilePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace korvalt::HistoryFile
