#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace korvalt::test {

// Gives one test its own, empty settings file: the default-constructed QSettings of the code under
// test reads and writes it, and parallel test processes never see each other's values.
class IsolatedSettings {
public:
    IsolatedSettings()
        : m_previousName(QCoreApplication::applicationName())
    {
        QCoreApplication::setApplicationName(fileBaseName());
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
        for (const QString &earlier : std::as_const(m_earlierFiles))
            QFile::remove(earlier);
        QCoreApplication::setApplicationName(m_previousName);
    }
    IsolatedSettings(const IsolatedSettings &) = delete;
    IsolatedSettings &operator=(const IsolatedSettings &) = delete;

    // From here on the default QSettings reads the file as the next launch will: parsed afresh
    // from its text. Within one process Qt keeps each file it has read with the values as they
    // were set, so a value's stored form is seen only through a file this process never opened.
    void reopenAsNextLaunch()
    {
        QString written;
        {
            QSettings settings;
            settings.sync();
            written = settings.fileName();
        }
        ++m_launch;
        const QString fresh = QFileInfo(written).dir().filePath(fileBaseName() + QStringLiteral(".conf"));
        QFile::remove(fresh);
        QFile::copy(written, fresh);
        m_earlierFiles.append(written);
        QCoreApplication::setApplicationName(fileBaseName());
    }

private:
    QString fileBaseName() const
    {
        return QStringLiteral("KorvaltTests-%1-%2").arg(QCoreApplication::applicationPid()).arg(m_launch);
    }

    QString m_previousName;
    int m_launch = 0;
    QStringList m_earlierFiles;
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
