#include "core/SettingsFile.h"

#include "core/UnreadableFile.h"

#include <QFileInfo>
#include <QSettings>

namespace korvalt {

Q_LOGGING_CATEGORY(lcDefaults, KORVALT_APP_ID ".Defaults")

void keepUnreadableSettingsAside()
{
    QString path;
    {
        const QSettings settings;
        // The file is read at the first look inside, and only then does the status tell.
        settings.allKeys();
        if (settings.status() == QSettings::NoError)
            return;
        path = settings.fileName();
    }
    if (!QFileInfo::exists(path))
        return;
    if (const std::optional<QString> movedTo = moveUnreadableAside(path))
        qCCritical(lcDefaults, "Settings file %s cannot be read; kept aside as %s, starting from the defaults",
            qUtf8Printable(path), qUtf8Printable(*movedTo));
    else
        qCCritical(lcDefaults, "Settings file %s cannot be read and could not be moved aside; it will be replaced",
            qUtf8Printable(path));
}

} // namespace korvalt
