// The real program on the test session's X server: copy, hot key, panel, SIGTERM, sealed history.

#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "platform/linux/SecretServiceKeychain.h"

#include "support/EventLoop.h"
#include "support/XTestKeyboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace korvalt;

namespace {

// Evdev key codes of the X server's default keymap.
constexpr unsigned controlKey = 37;
constexpr unsigned altKey = 64;
constexpr unsigned vKey = 55;

class KorvaltEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("DISPLAY"));
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral(KORVALT_APP_ID ".Launch.info=true"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::SeparateChannels);
        // The onboarding window would take the focus; this run is about the panel.
        QSettings config(home.filePath(QStringLiteral("config/Korvalt/Korvalt.conf")), QSettings::IniFormat);
        config.setValue(QStringLiteral("onboarding.completed"), true);
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished();
        }
        for (QProcess *owner : {&clipboardOwner, &privateServer}) {
            owner->kill();
            owner->waitForFinished();
        }
        EncryptionManager::shared().setKeychain(nullptr);
    }

    // An X server of the test's own, which it may end; the program and xclip are pointed at it.
    bool startPrivateServer()
    {
        privateServer.start(QStringLiteral("Xvfb"),
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24")});
        QByteArray number;
        if (!test::processEventsUntil(
                [&] {
                    number += privateServer.readAllStandardOutput();
                    return number.endsWith('\n');
                },
                20000))
            return false;
        const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
        QProcessEnvironment environment = app.processEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        app.setProcessEnvironment(environment);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        clipboardOwner.setProcessEnvironment(environment);
        return true;
    }

    bool startAndWaitUntilReady()
    {
        app.start(QStringLiteral(KORVALT_BINARY), {});
        return test::processEventsUntil(
            [&] {
                stderrText += app.readAllStandardError();
                return stderrText.contains("Ready at");
            },
            20000);
    }

    // Another client owns the clipboard with the text and says when it has served each request.
    bool copyWithXclip(const QByteArray &text)
    {
        clipboardOwner.start(QStringLiteral("xclip"),
            {QStringLiteral("-verbose"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                QStringLiteral("-loops"), QStringLiteral("10")});
        if (!clipboardOwner.waitForStarted())
            return false;
        clipboardOwner.write(text);
        clipboardOwner.closeWriteChannel();
        return test::processEventsUntil([&] { return clipboardOutput().contains("request 1 of"); });
    }

    QByteArray clipboardOutput()
    {
        clipboardText += clipboardOwner.readAllStandardOutput() + clipboardOwner.readAllStandardError();
        return clipboardText;
    }

    bool panelIsMapped()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(app.processId()), QStringLiteral("--name"), QStringLiteral("Korvalt")});
        search.waitForFinished();
        return !search.readAllStandardOutput().trimmed().isEmpty();
    }

    QStringList textsInHistory()
    {
        QFile file(home.filePath(QStringLiteral("data/Korvalt/history.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        if (!bytes.startsWith(Store::fileMagic))
            return {};
        platform::SecretServiceKeychain keychain;
        EncryptionManager::shared().setKeychain(&keychain);
        const std::optional<QByteArray> json = EncryptionManager::shared().decrypt(bytes.mid(Store::fileMagic.size()));
        EncryptionManager::shared().setKeychain(nullptr);
        QStringList texts;
        const QJsonArray entries = QJsonDocument::fromJson(json.value_or(QByteArray())).array();
        for (const QJsonValue entry : entries)
            texts << entry.toObject().value(QStringLiteral("text")).toString();
        return texts;
    }

    QTemporaryDir home;
    QProcess app;
    QProcess clipboardOwner;
    QProcess privateServer;
    QByteArray stderrText;
    QByteArray clipboardText;
};

TEST_F(KorvaltEndToEndTest, CopiedTextReachesTheSealedHistoryWhenTerminated)
{
    ASSERT_TRUE(startAndWaitUntilReady()) << stderrText.constData();

    const QByteArray copied = "copied while korvalt runs " + QByteArray::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(copyWithXclip(copied));
    // The poll asks for the text once it has seen the new owner.
    ASSERT_TRUE(test::processEventsUntil([&] { return clipboardOutput().contains("request 2 of"); }))
        << clipboardText.constData();

    test::XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.isOpen());
    keyboard.chord({controlKey, altKey, vKey});
    EXPECT_TRUE(test::processEventsUntil([&] { return panelIsMapped(); }));

    ASSERT_EQ(::kill(static_cast<pid_t>(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);

    EXPECT_TRUE(textsInHistory().contains(QString::fromUtf8(copied))) << stderrText.constData();
}

TEST_F(KorvaltEndToEndTest, CopiedTextReachesTheSealedHistoryWhenTheXServerGoesAway)
{
    ASSERT_TRUE(startPrivateServer());
    ASSERT_TRUE(startAndWaitUntilReady()) << stderrText.constData();

    const QByteArray copied = "copied just before the end " + QByteArray::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(copyWithXclip(copied));
    ASSERT_TRUE(test::processEventsUntil([&] { return clipboardOutput().contains("request 2 of"); }, 10000))
        << clipboardText.constData();
    // At once: well inside the delay after which the change would be written anyway.
    privateServer.kill();

    ASSERT_TRUE(app.waitForFinished(20000));
    stderrText += app.readAllStandardError();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(stderrText.contains("running the termination sequence")) << stderrText.constData();
    EXPECT_TRUE(textsInHistory().contains(QString::fromUtf8(copied))) << stderrText.constData();
}

} // namespace
