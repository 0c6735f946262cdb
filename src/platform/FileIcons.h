#pragma once

#include <QIcon>
#include <QString>

namespace korvalt::platform {

// The icons the desktop shows for files.
class FileIcons {
public:
    virtual ~FileIcons() = default;

    // The desktop's icon for the file at `path`, chosen by its type; a null icon when the desktop
    // has none. A file that is gone still gets the icon of its name's type.
    virtual QIcon iconForFile(const QString &path) = 0;
};

} // namespace korvalt::platform
