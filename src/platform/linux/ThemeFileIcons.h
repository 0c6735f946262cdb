#pragma once

#include "platform/FileIcons.h"

namespace korvalt::platform {

// File icons from the desktop's icon theme by the file's MIME type (the shared MIME database),
// falling back to the type's generic icon. Where the session names no theme that has them, the
// Adwaita theme serves. The themes are read at the first icon asked for, not at launch.
class ThemeFileIcons final : public FileIcons {
public:
    QIcon iconForFile(const QString &path) override;
};

} // namespace korvalt::platform
