#include "core/SettingsSchema.h"

#include "core/AppInfo.h"

namespace korvalt {

QString readSetting(const ChoiceKey &setting, const QStringList &choices)
{
    return readChoice(QSettings(), setting.name(), choices, QString::fromLatin1(setting.fallback));
}

void storeSetting(const ChoiceKey &setting, const QString &choice)
{
    QSettings().setValue(setting.name(), choice);
}

const SettingKey<QString> &schema::deviceId()
{
    static const QByteArray key = (appIdentifier() + QStringLiteral(".deviceId")).toLatin1();
    static const SettingKey<QString> setting {key.constData(), {}, storedText, nullptr, nullptr};
    return setting;
}

} // namespace korvalt
