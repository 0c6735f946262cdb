#include "core/SettingsFile.h"

#include "support/IsolatedSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

// Counts the lines of one category logged while it lives.
class DefaultsLog {
public:
    DefaultsLog() { m_previous = qInstallMessageHandler(&DefaultsLog::handle); }
    ~DefaultsLog() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, KORVALT_APP_ID ".Defaults") == 0)
            lines().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SettingsFileTest : public ::testing::Test {
protected:
    // The file as a launch finds it: this process has not opened it yet (Qt keeps each file it
    // has read, and would not read it again).
    void SetUp() override
    {
        const QDir settingsFolder = QFileInfo(QSettings().fileName()).dir();
        isolated.reopenAsNextLaunch();
        path = settingsFolder.filePath(QCoreApplication::applicationName() + QStringLiteral(".conf"));
        DefaultsLog::lines().clear();
    }
    void TearDown() override
    {
        for (const QString &aside : asideFiles())
            QFile::remove(folder().filePath(aside));
    }
    void writeSettingsFile(const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QDir folder() const { return QFileInfo(path).dir(); }
    QStringList asideFiles() const
    {
        return folder().entryList({QFileInfo(path).completeBaseName() + QStringLiteral(".unreadable-*.conf")});
    }

    test::IsolatedSettings isolated;
    QString path;
};

struct Unreadable {
    const char *name;
    QByteArray contents;
};

class SettingsFileUnreadable : public SettingsFileTest, public ::testing::WithParamInterface<Unreadable> { };

} // namespace

TEST_P(SettingsFileUnreadable, IsKeptAsideWithOneLogLineAndANewFileBegins)
{
    writeSettingsFile(GetParam().contents);
    {
        DefaultsLog log;
        keepUnreadableSettingsAside();
    }
    EXPECT_EQ(DefaultsLog::lines().size(), 1) << DefaultsLog::lines().join('\n').toStdString();
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(folder().filePath(aside[0])), GetParam().contents);

    // What the application then stores is a file of its own, holding nothing of the old one.
    {
        QSettings settings;
        EXPECT_TRUE(settings.allKeys().isEmpty());
        settings.setValue(QStringLiteral("deviceId"), QStringLiteral("new"));
    }
    isolated.reopenAsNextLaunch();
    EXPECT_EQ(QSettings().allKeys(), QStringList {QStringLiteral("deviceId")});
    EXPECT_EQ(QSettings().status(), QSettings::NoError);
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsFileUnreadable,
    ::testing::Values(Unreadable {"text", "garbage"}, Unreadable {"binary", QByteArray("\x00\xff\xfe\x01", 4)},
        Unreadable {"unterminatedSection", "[General]\nkey=value\n[unterminated"},
        Unreadable {"lineWithoutValue", "[General]\nonboarding.completed=true\nbroken line\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, AReadableOrMissingFileIsLeftAloneSilently)
{
    keepUnreadableSettingsAside();
    writeSettingsFile("[General]\nonboarding.completed=true\n");
    keepUnreadableSettingsAside();
    EXPECT_TRUE(asideFiles().isEmpty());
    EXPECT_TRUE(DefaultsLog::lines().isEmpty());
    EXPECT_EQ(readFile(path), QByteArray("[General]\nonboarding.completed=true\n"));
}
