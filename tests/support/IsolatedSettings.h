#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// Writes the test's settings out and moves them to a file that no settings object of this process
// has read yet, so that the next read parses the file as the next launch will (a process keeps
// what it has read or written of a file, with the values' types, until the file changes on disk).
inline void rereadSettingsFromDisk()
{
    QString from;
    {
        QSettings settings;
        settings.sync();
        from = settings.fileName();
    }
    static int generation = 0;
    const QString name = QStringLiteral("%1-reread%2").arg(QCoreApplication::applicationName()).arg(++generation);
    const QString to = QFileInfo(from).dir().filePath(name + QStringLiteral(".conf"));
    QFile::remove(to);
    QFile::copy(from, to);
    QFile::remove(from);
    QCoreApplication::setApplicationName(name);
}

// Stores the value under the key, or removes the key for an invalid (absent) value.
inline void storeOrRemove(const QString &key, const QVariant &value)
{
    if (value.isValid())
        QSettings().setValue(key, value);
    else
        QSettings().remove(key);
}

} // namespace korvalt::test
