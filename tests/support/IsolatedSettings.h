#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QString>

namespace korvalt::test {

// Gives one test its own, empty settings file: the default-constructed QSettings of the code under
// test reads and writes it, and parallel test processes never see each other's values.
class IsolatedSettings {
public:
    IsolatedSettings()
        : m_previousName(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(QStringLiteral("KorvaltTests-%1").arg(QCoreApplication::applicationPid()));
        QSettings().clear();
    }
    ~IsolatedSettings()
    {
        {
            QSettings settings;
            settings.clear();
            settings.sync();
            QFile::remove(settings.fileName());
        }
        QCoreApplication::setApplicationName(m_previousName);
    }
    IsolatedSettings(const IsolatedSettings &) = delete;
    IsolatedSettings &operator=(const IsolatedSettings &) = delete;

private:
    QString m_previousName;
};

// Stores the value under the key, or removes the key for an invalid (absent) value.
inline void storeOrRemove(const QString &key, const QVariant &value)
{
    if (value.isValid())
        QSettings().setValue(key, value);
    else
        QSettings().remove(key);
}

} // namespace korvalt::test
