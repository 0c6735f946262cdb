#include "platform/linux/ThemeFileIcons.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace korvalt::platform {

namespace {

const QString genericFileIcon = QStringLiteral("text-x-generic");

// Once, at the first icon asked for: reading the icon themes costs launch time and memory.
void prepareIconThemes()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    if (QIcon::hasThemeIcon(genericFileIcon))
        return;
    // A session without a desktop's platform theme (a bare window manager) names no theme and no
    // search path: look in the XDG data folders and let Adwaita answer for the base theme.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString &path : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
        if (!paths.contains(path))
            paths.append(path);
    }
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

} // namespace

QIcon ThemeFileIcons::iconForFile(const QString &path)
{
    prepareIconThemes();
    // By name (and folder or not) only: reading a file's first bytes could stall on a slow mount.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QFileInfo(path), QMimeDatabase::MatchExtension);
    for (const QString &name : {type.iconName(), type.genericIconName(), genericFileIcon}) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

} // namespace korvalt::platform
