#pragma once

#include "platform/FileIcons.h"

#include <QHash>
#include <QStringList>

namespace korvalt::platform {

// File icons for tests: the icon set for a path, else `fallback`; every request is recorded.
class FakeFileIcons final : public FileIcons {
public:
    QIcon iconForFile(const QString &path) override
    {
        requests.append(path);
        return icons.value(path, fallback);
    }

    QHash<QString, QIcon> icons;
    QIcon fallback;
    QStringList requests;
};

} // namespace korvalt::platform
