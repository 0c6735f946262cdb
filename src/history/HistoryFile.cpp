#include "history/HistoryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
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

std::optional<Identity> identityFrom(const struct stat &info)
{
    return Identity {info.st_dev, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

QString systemError(const char *step)
{
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(step), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

std::optional<Identity> identityOf(const QString &path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return identityFrom(info);
}

std::optional<Identity> identityOf(int descriptor)
{
    struct stat info { };
    if (::fstat(descriptor, &info) != 0)
        return std::nullopt;
    return identityFrom(info);
}

WriteResult writeAtomically(const QString &path, QByteArrayView head, QByteArrayView body)
{
    const QByteArray target = QFile::encodeName(path);
    ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), privateFolderMode);
    QByteArray temporary;
    const int descriptor = createTemporaryBeside(target, temporary);
    if (descriptor < 0)
        return {std::nullopt, systemError("creating a file beside it")};
    // Flushed before the rename, so that a crash leaves either the old file or the whole new one.
    WriteResult result;
    if (::fchmod(descriptor, privateFileMode) != 0)
        result.error = systemError("making it private");
    else if (!writeAll(descriptor, head) || !writeAll(descriptor, body))
        result.error = systemError("writing");
    else if (::fsync(descriptor) != 0)
        result.error = systemError("flushing");
    else
        result.written = identityOf(descriptor);
    if (::close(descriptor) != 0 && result.error.isEmpty())
        result.error = systemError("closing");
    // rename() replaces the directory entry itself: a link there is dropped, its target untouched.
    if (result.error.isEmpty() && ::rename(temporary.constData(), target.constData()) != 0)
        result.error = systemError("renaming it into place");
    if (!result.error.isEmpty()) {
        ::unlink(temporary.constData());
        result.written.reset();
    }
    return result;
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
