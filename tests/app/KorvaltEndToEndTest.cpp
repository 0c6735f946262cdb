// The real program on the test session's X server: copy, hot key, panel, SIGTERM, sealed history.

#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "platform/linux/SecretServiceKeychain.h"

#include "support/EventLoop.h"
#include "support/ExternalClipboard.h"
#include "support/PrivateBus.h"
#include "support/SealedHistory.h"
#include "support/XTestKeyboard.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvalt;

namespace {

// Evdev key codes of the X server's default keymap.
constexpr unsigned controlKey = 37;
constexpr unsigned altKey = 64;
constexpr unsigned vKey = 55;
constexpr unsigned downKey = 116;
constexpr unsigned returnKey = 36;
constexpr unsigned spaceKey = 65;
constexpr unsigned escapeKey = 9;
// "beta" on the default keymap.
constexpr std::initializer_list<unsigned> betaKeys = {56, 26, 28, 38};

void tap(test::XTestKeyboard &keyboard, unsigned key)
{
    keyboard.chord({key});
}

// A picture with some detail, as a copied screenshot would be.
QByteArray fixturePng()
{
    QImage image(480, 300, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 300);
    gradient.setColorAt(0, QColor(0x2f, 0x80, 0xed));
    gradient.setColorAt(1, QColor(0xf2, 0x99, 0x4a));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawEllipse(QPointF(240, 150), 90, 90);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class KorvaltEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("DISPLAY"));
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
            QStringLiteral(KORVALT_APP_ID ".Launch.info=true;" KORVALT_APP_ID ".Capture.debug=true;" KORVALT_APP_ID
                                          ".Panel.debug=true"));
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
        // Ended by exit() without Qt's teardown, the program still holds what the toolkit's
        // libraries keep for the process; under the leak checker that is no leak of its own.
        const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            sanitizer + (sanitizer.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        app.setProcessEnvironment(environment);
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        clipboardOwner.setProcessEnvironment(environment);
        return true;
    }

    bool startAndWaitUntilReady()
    {
        app.start(QStringLiteral(KORVALT_BINARY), {});
        return waitForLogLine("Ready at", 20000);
    }

    // The program's log has said it; panel animations say so once they have come to rest.
    bool waitForLogLine(const QByteArray &text, int limitMs = 10000)
    {
        return test::processEventsUntil(
            [&] {
                stderrText += app.readAllStandardError();
                return stderrText.contains(text);
            },
            limitMs);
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

    bool panelIsMapped() { return !visiblePanelWindow().isEmpty(); }

    // A history of every kind, written sealed where the program will find it, newest first.
    void writeFixtureHistory(const QList<ClipboardItem> &newestFirst)
    {
        const QString folder = home.filePath(QStringLiteral("data/Korvalt"));
        QDir().mkpath(folder);
        platform::SecretServiceKeychain keychain;
        EncryptionManager::shared().setKeychain(&keychain);
        {
            Store store(folder + QStringLiteral("/history.json"));
            QList<ClipboardItem> items = newestFirst;
            for (ClipboardItem &item : items) {
                if (item.locked)
                    item.encryptContents();
            }
            store.replaceAll(items);
            store.saveNow();
        }
        EncryptionManager::shared().setKeychain(nullptr);
    }

    static QList<ClipboardItem> everyKind()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<ClipboardItem> items {
            ClipboardItem::makeText(QStringLiteral("beta two: the quick brown fox jumps over the lazy dog")),
            ClipboardItem::makeText(QStringLiteral("alpha one\nsecond line of a longer note\nthird line\nfourth line")),
            ClipboardItem::makeText(QStringLiteral("const total = items.reduce((sum, item) => sum + item.price, 0);"),
                ClipboardItem::Kind::code),
            ClipboardItem::makeText(
                QStringLiteral("https://www.debian.org/releases/bookworm/"), ClipboardItem::Kind::link),
            ClipboardItem::makeImage(fixturePng()),
            ClipboardItem::makeFile(QUrl::fromLocalFile(QStringLiteral("/usr/share/common-licenses/GPL-3"))),
            ClipboardItem::makeText(QStringLiteral("locked secret: 4711")),
            ClipboardItem::makeText(QStringLiteral("beta three, pinned")),
        };
        items[6].locked = true;
        items[7].pinned = true;
        for (int index = 0; index < items.size(); ++index)
            items[index].date = now.addSecs(-90LL * index * index * index);
        return items;
    }

    void setConfig(const QString &key, const QVariant &value)
    {
        QSettings config(home.filePath(QStringLiteral("config/Korvalt/Korvalt.conf")), QSettings::IniFormat);
        config.setValue(key, value);
    }

    QString visiblePanelWindow()
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(app.processId()), QStringLiteral("--name"), QStringLiteral("Korvalt")});
        search.waitForFinished();
        return QString::fromUtf8(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    }

    // Writes what the screen shows of the panel to the build tree's screenshot folder, once it
    // shows something else than `unlike`.
    QImage screenshot(const QString &name, const QImage &unlike = {})
    {
        QImage shot = stillPicture(panelFrame(), unlike);
        QDir().mkpath(QStringLiteral(KORVALT_SCREENSHOT_DIR));
        EXPECT_TRUE(shot.save(QStringLiteral(KORVALT_SCREENSHOT_DIR "/%1.png").arg(name)));
        return shot;
    }

    // The panel window's place on the screen.
    QRect panelFrame()
    {
        const QString window = visiblePanelWindow();
        EXPECT_FALSE(window.isEmpty());
        QHash<QString, int> values;
        for (const QString &line : xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                                       .split(QLatin1Char('\n'))) {
            const QStringList pair = line.split(QLatin1Char('='));
            if (pair.size() == 2)
                values.insert(pair[0], pair[1].toInt());
        }
        return {values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT")};
    }

    // What another application reads from the clipboard now.
    static QString clipboardNow()
    {
        QProcess read;
        read.start(QStringLiteral("xclip"), {"-o", "-selection", "clipboard"});
        read.waitForFinished(5000);
        return QString::fromUtf8(read.readAllStandardOutput());
    }

    // The entry's locked flag in the history file as the program last wrote it.
    std::optional<bool> lockedInHistory(const QUuid &id)
    {
        for (const QJsonValue entry : historyEntries()) {
            if (QUuid(entry.toObject().value(QStringLiteral("id")).toString()) == id)
                return entry.toObject().value(QStringLiteral("locked")).toBool();
        }
        return std::nullopt;
    }

    // A click at the point of the panel, then the pointer is taken off it, so no row shows hover.
    void clickInPanel(const QPoint &point)
    {
        const QPoint target = panelFrame().topLeft() + point;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(target.x()),
            QString::number(target.y()), QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("mousemove"),
            QStringLiteral("0"), QStringLiteral("0")});
    }

    static QString xdotool(const QStringList &arguments)
    {
        QProcess run;
        run.start(QStringLiteral("xdotool"), arguments);
        run.waitForFinished();
        return QString::fromUtf8(run.readAllStandardOutput()).trimmed();
    }

    // The panel holds the input focus, so keys reach it.
    bool panelIsActive()
    {
        const QString panel = visiblePanelWindow();
        return !panel.isEmpty() && xdotool({QStringLiteral("getactivewindow")}) == panel;
    }

    static bool processIsActive(qint64 pid)
    {
        return xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")}) == QString::number(pid);
    }

    // One colour all over (or none): a window mapped before its first paint.
    static bool isBlank(const QImage &look)
    {
        const QImage pixels = look.convertToFormat(QImage::Format_RGB32);
        if (pixels.isNull())
            return true;
        const auto *first = reinterpret_cast<const QRgb *>(pixels.constBits());
        return std::all_of(first, first + qsizetype(pixels.width()) * pixels.height(),
            [first](QRgb pixel) { return pixel == *first; });
    }

    // The screen's picture of the rectangle, once several looks in a row agree: fades, moves and
    // repaints are over.
    static QImage stillPicture(const QRect &area, const QImage &unlike)
    {
        constexpr int agreeingLooks = 5;
        QImage current;
        int agreeing = 0;
        const bool still = test::processEventsUntil(
            [&] {
                const QImage look = QGuiApplication::primaryScreen()
                                        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                        .toImage();
                agreeing = look == current && look != unlike && !isBlank(look) ? agreeing + 1 : 0;
                current = look;
                return agreeing >= agreeingLooks;
            },
            10000);
        // The pictures are for a reviewer's eyes; a loaded machine may not let one settle.
        if (!still)
            qWarning("The screen's picture did not settle; keeping the latest look");
        return current;
    }

    QJsonArray historyEntries()
    {
        return test::entriesInSealedHistory(home.filePath(QStringLiteral("data/Korvalt/history.json")));
    }

    QStringList textsInHistory()
    {
        return test::textsInSealedHistory(home.filePath(QStringLiteral("data/Korvalt/history.json")));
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

TEST_F(KorvaltEndToEndTest, ThePanelShowsEveryKindInBothThemes)
{
    const QList<ClipboardItem> history = everyKind();
    writeFixtureHistory(history);
    // The note in the second row, where the row lays out its text in a panel of the default size.
    const QPoint noteText(130, 270);
    for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        setConfig(QStringLiteral("appThemeMode"), theme);
        ASSERT_TRUE(startAndWaitUntilReady()) << stderrText.constData();
        xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
        test::XTestKeyboard keyboard;
        keyboard.chord({controlKey, altKey, vKey});
        ASSERT_TRUE(test::processEventsUntil([&] { return panelIsActive(); }, 10000));
        const QImage opened = screenshot(QStringLiteral("panel-%1").arg(theme));

        // A click on the note's text unfolds its row to every line; a second click folds it again.
        const QByteArray noteRow = "Row " + history[1].idString().toUtf8();
        clickInPanel(noteText);
        ASSERT_TRUE(waitForLogLine(noteRow + " expanded")) << stderrText.constData();
        screenshot(QStringLiteral("panel-%1-expanded").arg(theme), opened);
        clickInPanel(noteText);
        ASSERT_TRUE(waitForLogLine(noteRow + " collapsed")) << stderrText.constData();

        // The clicks gave the list the keyboard focus: space copies the selected first entry, and
        // its toast moves in and comes to rest.
        tap(keyboard, spaceKey);
        ASSERT_TRUE(waitForLogLine("Toast on view: Copied")) << stderrText.constData();
        EXPECT_EQ(clipboardNow(), *history[0].text());
        screenshot(QStringLiteral("panel-%1-toast").arg(theme), opened);

        app.terminate();
        ASSERT_TRUE(app.waitForFinished(20000));
        stderrText.clear();
    }
}

TEST_F(KorvaltEndToEndTest, HotKeyLettersAndReturnPasteTheMatchAndTheArrowsChooseAnother)
{
    writeFixtureHistory(everyKind());
    ASSERT_TRUE(startAndWaitUntilReady()) << stderrText.constData();
    test::ExternalOwner target = test::startPeer({QStringLiteral("window"), QStringLiteral("org.korvalt.PasteTarget")});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(test::processEventsUntil([&] { return processIsActive(target.process().processId()); }, 10000));
    QByteArray typed;
    const auto targetReceived = [&](const QByteArray &text) {
        return test::processEventsUntil(
            [&] {
                typed += target.process().readAllStandardOutput();
                return typed.contains(text);
            },
            10000);
    };

    // The list has the keys at once; the letters typed there go on in the search field, and
    // Return there pastes the first match.
    test::XTestKeyboard keyboard;
    keyboard.chord({controlKey, altKey, vKey});
    ASSERT_TRUE(test::processEventsUntil([&] { return panelIsActive(); }, 10000));
    for (const unsigned key : betaKeys)
        tap(keyboard, key);
    screenshot(QStringLiteral("panel-search"));
    tap(keyboard, returnKey);
    EXPECT_TRUE(targetReceived("text:beta two: the quick brown fox")) << typed.constData() << stderrText.constData();
    EXPECT_FALSE(panelIsMapped());

    // Opened again over the same search, the arrows move in the list and Return pastes that row.
    keyboard.chord({controlKey, altKey, vKey});
    ASSERT_TRUE(test::processEventsUntil([&] { return panelIsActive(); }, 10000));
    tap(keyboard, downKey); // the second of "beta two" and "beta three, pinned"
    tap(keyboard, returnKey);
    EXPECT_TRUE(targetReceived("beta three, pinned")) << typed.constData() << stderrText.constData();
    EXPECT_FALSE(panelIsMapped());
}

TEST_F(KorvaltEndToEndTest, CopiedTextReachesTheSealedHistoryWhenTheXServerGoesAway)
{
    ASSERT_TRUE(startPrivateServer());
    ASSERT_TRUE(startAndWaitUntilReady()) << stderrText.constData();

    const QByteArray copied = "copied just before the end " + QByteArray::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(copyWithXclip(copied));
    // Once the copy is in the history in memory, and at once: well inside the delay after which the
    // change would be written anyway. The content may reach the history after the owner has served it.
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            stderrText += app.readAllStandardError();
            return stderrText.contains("Captured a new entry");
        },
        10000))
        << clipboardText.constData() << stderrText.constData();
    privateServer.kill();

    ASSERT_TRUE(app.waitForFinished(20000));
    stderrText += app.readAllStandardError();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << stderrText.constData();
    EXPECT_TRUE(stderrText.contains("running the termination sequence")) << stderrText.constData();
    EXPECT_TRUE(textsInHistory().contains(QString::fromUtf8(copied))) << stderrText.constData();
}

TEST_F(KorvaltEndToEndTest, AnSvgNamingAFifoStopsNeitherImageCaptureNorTheQuit)
{
    ASSERT_TRUE(startAndWaitUntilReady()) << stderrText.constData();
    const QByteArray fifo = QFile::encodeName(home.filePath(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // A decoder that opened the FIFO is let go at the end, so that a failing run ends too.
    const auto releaseFifo = qScopeGuard([&] {
        const int descriptor = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (descriptor >= 0)
            ::close(descriptor);
    });
    const auto captures = [&] {
        stderrText += app.readAllStandardError();
        return stderrText.count("Captured a new entry");
    };
    {
        const QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"16\" height=\"16\">"
                                           "<image width=\"16\" height=\"16\" xlink:href=\"%1\"/></svg>")
                                .arg(QString::fromLocal8Bit(fifo));
        test::ExternalOwner owner = test::startPeer({"serve", "image/svg+xml", svg, "text/plain", "the caption"});
        ASSERT_TRUE(owner.started());
        ASSERT_TRUE(test::processEventsUntil([&] { return captures() == 1; })) << stderrText.constData();
    }
    clipboardOwner.start(QStringLiteral("xclip"),
        {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
            QStringLiteral("image/png")});
    ASSERT_TRUE(clipboardOwner.waitForStarted());
    clipboardOwner.write(fixturePng());
    clipboardOwner.closeWriteChannel();
    ASSERT_TRUE(test::processEventsUntil([&] { return captures() == 2; })) << stderrText.constData();

    ASSERT_EQ(::kill(static_cast<pid_t>(app.processId()), SIGTERM), 0);
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(textsInHistory().contains(QStringLiteral("the caption")));
    const QJsonArray entries = historyEntries();
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const QJsonValue &entry) {
        return entry.toObject().value(QStringLiteral("kind")).toString() == QLatin1String("image");
    }));
}

TEST_F(KorvaltEndToEndTest, ALockedEntryAsksForTheOwnerBeforeItsTextReachesTheClipboard)
{
    const QList<ClipboardItem> history = everyKind();
    writeFixtureHistory(history);
    ASSERT_TRUE(startAndWaitUntilReady()) << stderrText.constData();
    test::XTestKeyboard keyboard;
    keyboard.chord({controlKey, altKey, vKey});
    ASSERT_TRUE(test::processEventsUntil([&] { return panelIsActive(); }, 10000));

    // The first row's lock button, where the row lays it out in a panel of the default size.
    clickInPanel(QPoint(303, 219));
    ASSERT_TRUE(test::processEventsUntil([&] { return lockedInHistory(history[0].id) == true; }, 10000))
        << stderrText.constData();

    // Closed and opened again, the panel shows the entry locked; its copy asks first.
    keyboard.chord({controlKey, altKey, vKey});
    ASSERT_TRUE(test::processEventsUntil([&] { return !panelIsMapped(); }, 10000));
    keyboard.chord({controlKey, altKey, vKey});
    ASSERT_TRUE(test::processEventsUntil([&] { return panelIsActive(); }, 10000));
    tap(keyboard, spaceKey);
    const QString secret = *history[0].text();
    // The owner's check (the installed service, else PAM's fallback) takes the focus from the panel
    // and asks for the password.
    ASSERT_TRUE(test::processEventsUntil(
        [&] {
            return !panelIsActive()
                && xdotool({QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")})
                == QString::number(app.processId());
        },
        10000));
    EXPECT_NE(clipboardNow(), secret);
    // A wrong password opens nothing.
    for (const unsigned key : betaKeys)
        tap(keyboard, key);
    tap(keyboard, returnKey);
    ASSERT_TRUE(waitForLogLine("Toast on view: Authentication failed", 20000)) << stderrText.constData();
    EXPECT_NE(clipboardNow(), secret);

    // Turning the check down opens nothing either.
    tap(keyboard, spaceKey);
    ASSERT_TRUE(test::processEventsUntil([&] { return !panelIsActive(); }, 10000));
    tap(keyboard, escapeKey);
    ASSERT_TRUE(waitForLogLine("Toast on view: Authentication cancelled")) << stderrText.constData();

    // The clipboard is read once the panel has handled the keys (a search it answers in order).
    ASSERT_TRUE(test::processEventsUntil([&] { return panelIsActive(); }, 10000));
    EXPECT_NE(clipboardNow(), secret);
    EXPECT_EQ(lockedInHistory(history[0].id), true);
}

// --- one copy per session -------------------------------------------------------------------------

struct SessionCase {
    const char *name;
    bool bus; // a private session bus, else none at all and the runtime folder's lock
};

void PrintTo(const SessionCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class SecondStart : public KorvaltEndToEndTest, public ::testing::WithParamInterface<SessionCase> {
protected:
    // Both starts run in a session of the test's own: its bus or none, and its runtime folder.
    void SetUp() override
    {
        KorvaltEndToEndTest::SetUp();
        ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("run")));
        ASSERT_TRUE(QFile::setPermissions(
            home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = app.processEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        if (GetParam().bus) {
            bus = std::make_unique<test::PrivateBus>(home);
            ASSERT_FALSE(bus->address.isEmpty()) << "the private bus did not start";
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address);
        } else {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
        }
        app.setProcessEnvironment(environment);
        second.setProcessEnvironment(environment);
    }

    void TearDown() override
    {
        KorvaltEndToEndTest::TearDown();
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished();
        }
    }

    std::unique_ptr<test::PrivateBus> bus;
    QProcess second;
};

TEST_P(SecondStart, HandsOverToTheRunningCopyWhichShowsItsPanelAndEndsAtOnce)
{
    ASSERT_TRUE(startAndWaitUntilReady()) << stderrText.constData();
    ASSERT_FALSE(panelIsMapped());

    second.start(QStringLiteral(KORVALT_BINARY), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    const QByteArray secondLog = second.readAllStandardError();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit) << secondLog.constData();
    EXPECT_EQ(second.exitCode(), 0) << secondLog.constData();
    EXPECT_EQ(secondLog.count("Korvalt is already running in this session"), 1) << secondLog.constData();
    EXPECT_FALSE(secondLog.contains("Ready at")) << secondLog.constData();

    EXPECT_TRUE(test::processEventsUntil([&] { return panelIsMapped(); }, 10000)) << stderrText.constData();
    EXPECT_EQ(app.state(), QProcess::Running);

    // Ended, the first copy leaves the session free for the next start.
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(20000));
    stderrText.clear();
    EXPECT_TRUE(startAndWaitUntilReady()) << stderrText.constData();
}

INSTANTIATE_TEST_SUITE_P(KorvaltEndToEnd, SecondStart,
    ::testing::Values(SessionCase {"privateSessionBus", true}, SessionCase {"noBus", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(KorvaltEndToEndTest, ClickingAnotherWindowDuringTheOwnersCheckEndsTheCheck)
{
    const QList<ClipboardItem> history = everyKind();
    writeFixtureHistory(history);
    ASSERT_TRUE(startAndWaitUntilReady()) << stderrText.constData();
    test::ExternalOwner elsewhere
        = test::startPeer({QStringLiteral("window"), QStringLiteral("org.korvalt.Elsewhere")});
    ASSERT_TRUE(elsewhere.started());
    test::XTestKeyboard keyboard;
    keyboard.chord({controlKey, altKey, vKey});
    ASSERT_TRUE(test::processEventsUntil([&] { return panelIsActive(); }, 10000));

    // The copy of the locked entry, the seventh row, asks for the owner.
    for (int row = 0; row < 6; ++row)
        tap(keyboard, downKey);
    tap(keyboard, spaceKey);
    ASSERT_TRUE(test::processEventsUntil([&] { return !panelIsActive() && processIsActive(app.processId()); }, 10000));

    // Another window takes the focus: the panel hides, and the check ends with it.
    const QString other = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
        QString::number(elsewhere.process().processId())});
    ASSERT_FALSE(other.isEmpty());
    xdotool({QStringLiteral("windowactivate"), other});
    ASSERT_TRUE(waitForLogLine("Toast on view: Authentication cancelled")) << stderrText.constData();
    // The panel and the owner's window are both gone.
    EXPECT_TRUE(test::processEventsUntil(
        [&] {
            return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                               QString::number(app.processId())})
                .isEmpty();
        },
        10000));
    EXPECT_NE(clipboardNow(), *history[6].text());
    EXPECT_EQ(lockedInHistory(history[6].id), true);
}

} // namespace
