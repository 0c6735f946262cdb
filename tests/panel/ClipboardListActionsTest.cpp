#include "panel/ClipboardListActions.h"

#include "PanelTestSupport.h"
#include "panel/ToastPresenter.h"
#include "platform/fake/FakePasteboard.h"
#include "support/ManualScheduler.h"
#include "theme/LanguageManager.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvalt {
namespace {

using Kind = ClipboardItem::Kind;
using Status = AuthenticationManager::Result::Status;

// The lock coordinator as the list sees it: every request waits until the test answers it.
struct ScriptedGate {
    struct Request {
        ClipboardItem item;
        QString reason;
        AuthenticationManager::Completion done;
    };

    void answer(Status status)
    {
        ASSERT_FALSE(requests.empty());
        Request request = std::move(requests.front());
        requests.erase(requests.begin());
        request.done({status, std::nullopt});
    }

    std::vector<Request> requests;
};

class ClipboardListActionsTest : public ::testing::Test {
protected:
    ListCallbacks callbacks()
    {
        ListCallbacks callbacks;
        callbacks.onPasteAndClose = [this](const ClipboardItem &item) { pasted.append(item); };
        callbacks.onLock = [this](const ClipboardItem &item) { locked.append(item); };
        callbacks.onUnlock = [this](const ClipboardItem &item) { unlocked.append(item); };
        callbacks.onRequestUnlock
            = [this](const ClipboardItem &item, const QString &reason, AuthenticationManager::Completion done) {
                  gate.requests.push_back({item, reason, std::move(done)});
              };
        return callbacks;
    }

    // The toast on view now, and whether it is still there just before and at its time.
    void expectToastFor(const char *key, double seconds)
    {
        EXPECT_EQ(toasts.toast(), localized(QString::fromLatin1(key)));
        scheduler.advance(seconds - 0.001);
        EXPECT_TRUE(toasts.toast()) << key;
        scheduler.advance(0.001);
        EXPECT_FALSE(toasts.toast()) << key;
    }

    test::StoreFixture fixture;
    test::ManualScheduler scheduler;
    platform::FakePasteboard pasteboard;
    ToastPresenter toasts {scheduler};
    ScriptedGate gate;
    QList<ClipboardItem> pasted, locked, unlocked;
    ClipboardListActions actions {*fixture.store, callbacks(), toasts, pasteboard, scheduler};
};

struct GateCase {
    Status status;
    const char *toastKey; // after a refusal
    double seconds;
};

class GateOutcomeTest : public ClipboardListActionsTest, public ::testing::WithParamInterface<GateCase> { };

TEST_P(GateOutcomeTest, ACopyWritesOnlyAfterSuccessAndARefusalSaysWhy)
{
    const GateCase &c = GetParam();
    const ClipboardItem item = test::lockedText(QStringLiteral("pin 1234"));
    fixture.setHistory({item});
    actions.copyWithAuth(item);
    ASSERT_EQ(gate.requests.size(), 1U);
    EXPECT_EQ(gate.requests.front().reason, localized(QStringLiteral("auth.copyItem")));
    EXPECT_EQ(pasteboard.writes, 0); // nothing before the answer

    gate.answer(c.status);
    if (c.status == Status::success) {
        EXPECT_EQ(pasteboard.content().string, "pin 1234");
        expectToastFor("message.copied", 1.5);
    } else {
        EXPECT_EQ(pasteboard.writes, 0);
        expectToastFor(c.toastKey, c.seconds);
    }
}

INSTANTIATE_TEST_SUITE_P(FourOutcomes, GateOutcomeTest,
    ::testing::Values(GateCase {Status::success, nullptr, 0}, GateCase {Status::cancelled, "auth.cancelled", 1.5},
        GateCase {Status::unavailable, "auth.unavailable", 2.5}, GateCase {Status::failed, "auth.failed", 2.0}));

TEST_F(ClipboardListActionsTest, ALockedEntryIsCopiedAsASecretAndAnOpenOneAsPlainText)
{
    const ClipboardItem locked = test::lockedText(QStringLiteral("pin 1234"));
    const ClipboardItem plain = ClipboardItem::makeText(QStringLiteral("plain"));
    fixture.setHistory({locked, plain});
    const auto copiedAsSecret = [&](const ClipboardItem &item) {
        actions.copyItem(item);
        return pasteboard.content().types.contains(platform::PasteboardType::concealed)
            && pasteboard.content().types.contains(platform::PasteboardType::passwordManagerHint);
    };
    EXPECT_TRUE(copiedAsSecret(locked));
    EXPECT_FALSE(copiedAsSecret(plain));
    // Unlocked for the copy, it is a locked entry still.
    fixture.store->unlockForNow(locked);
    const ClipboardItem open = fixture.store->items().at(0);
    ASSERT_FALSE(open.locked);
    EXPECT_TRUE(copiedAsSecret(open));
    EXPECT_EQ(pasteboard.content().string, "pin 1234");
}

TEST_F(ClipboardListActionsTest, PasteHandsTheEntryOnAndSaysSoOnTheHiddenList)
{
    const ClipboardItem item = ClipboardItem::makeText(QStringLiteral("hello"));
    actions.pasteWithAuth(item);
    ASSERT_EQ(gate.requests.size(), 1U);
    EXPECT_EQ(gate.requests.front().reason, localized(QStringLiteral("auth.pasteItem")));
    EXPECT_TRUE(pasted.isEmpty());
    gate.answer(Status::success);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(pasted.front(), item);
    expectToastFor("message.pasted", 1.2);

    actions.pasteWithAuth(item);
    gate.answer(Status::cancelled);
    EXPECT_EQ(pasted.size(), 1);
}

TEST_F(ClipboardListActionsTest, LockingAsksNothingUnlockingAsksAndLasts)
{
    const ClipboardItem open = ClipboardItem::makeText(QStringLiteral("open"));
    actions.toggleLockWithAuth(open);
    EXPECT_TRUE(gate.requests.empty());
    ASSERT_EQ(locked.size(), 1);
    expectToastFor("message.itemLocked", 1.5);

    const ClipboardItem sealed = test::lockedText(QStringLiteral("sealed"));
    actions.toggleLockWithAuth(sealed);
    ASSERT_EQ(gate.requests.size(), 1U);
    EXPECT_EQ(gate.requests.front().reason, localized(QStringLiteral("auth.unlockItem")));
    gate.answer(Status::unavailable);
    EXPECT_TRUE(unlocked.isEmpty());
    expectToastFor("auth.unavailable", 2.5);

    actions.toggleLockWithAuth(sealed);
    gate.answer(Status::success);
    ASSERT_EQ(unlocked.size(), 1);
    EXPECT_EQ(unlocked.front().id, sealed.id);
    expectToastFor("message.itemUnlocked", 1.5);
}

TEST_F(ClipboardListActionsTest, RequestsWaitingAtOnceEachFinishOnTheirOwn)
{
    const QList<ClipboardItem> items = test::texts({"first", "second"});
    fixture.setHistory(items);
    actions.copyWithAuth(items[0]);
    actions.copyWithAuth(items[1]);
    ASSERT_EQ(gate.requests.size(), 2U);
    gate.answer(Status::success);
    EXPECT_EQ(pasteboard.content().string, "first");
    gate.answer(Status::success);
    EXPECT_EQ(pasteboard.content().string, "second");
}

TEST_F(ClipboardListActionsTest, AnAnswerAfterTheListWentChangesNothing)
{
    auto gone = std::make_unique<ClipboardListActions>(*fixture.store, callbacks(), toasts, pasteboard, scheduler);
    gone->pasteWithAuth(ClipboardItem::makeText(QStringLiteral("late")));
    gone.reset();
    gate.answer(Status::success);
    EXPECT_TRUE(pasted.isEmpty());
    EXPECT_FALSE(toasts.toast());
}

TEST_F(ClipboardListActionsTest, DeletionWaitsForTheAlertAndOnlyItsDestructiveAnswerRemoves)
{
    const QList<ClipboardItem> items = test::texts({"keep", "drop"});
    fixture.setHistory(items);
    QSignalSpy alerts(&actions, &ClipboardListActions::deletionRequested);

    actions.requestDeletion(items[1]);
    EXPECT_EQ(alerts.count(), 1);
    EXPECT_EQ(actions.itemToDelete(), items[1]);
    actions.answerDeletion(false);
    EXPECT_FALSE(actions.itemToDelete());
    EXPECT_EQ(fixture.store->items().size(), 2);
    EXPECT_FALSE(toasts.toast());

    actions.requestDeletion(items[1]);
    actions.answerDeletion(true);
    EXPECT_FALSE(actions.itemToDelete());
    ASSERT_EQ(fixture.store->items().size(), 1);
    EXPECT_EQ(fixture.store->items()[0].text(), "keep");
    expectToastFor("message.itemRemoved", 1.5);
}

TEST_F(ClipboardListActionsTest, ATransformGoesToTheClipboardAsTheUsersOwnCopyOrSaysItFailed)
{
    actions.applyTransform(TextTransform::uppercase, QStringLiteral("abc"));
    EXPECT_EQ(pasteboard.content().string, "ABC");
    expectToastFor("transform.applied", 1.5);

    const int writes = pasteboard.writes;
    actions.applyTransform(TextTransform::base64Decode, QStringLiteral("not base64!"));
    EXPECT_EQ(pasteboard.writes, writes);
    EXPECT_EQ(pasteboard.content().string, "ABC");
    expectToastFor("transform.failed", 2.0);
}

QByteArray png()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(ShareItemsTest, ShareAtMostOneObjectByKindAndNothingLocked)
{
    test::KeychainScope keyring;
    using platform::ShareObject;
    const auto shared = [](const ClipboardItem &item) { return ClipboardListActions::shareItems(item); };

    const QList<ShareObject> text = shared(ClipboardItem::makeText(QStringLiteral("words")));
    ASSERT_EQ(text.size(), 1);
    EXPECT_EQ(text[0].kind, ShareObject::Kind::text);
    EXPECT_EQ(text[0].text, "words");

    const QList<ShareObject> code = shared(ClipboardItem::makeText(QStringLiteral("x()"), Kind::code));
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(code[0].kind, ShareObject::Kind::text);

    const QList<ShareObject> link
        = shared(ClipboardItem::makeText(QStringLiteral("https://example.org/a"), Kind::link));
    ASSERT_EQ(link.size(), 1);
    EXPECT_EQ(link[0].kind, ShareObject::Kind::url);
    EXPECT_EQ(link[0].url, QUrl(QStringLiteral("https://example.org/a")));

    const QList<ShareObject> notALink = shared(ClipboardItem::makeText(QStringLiteral("not a link"), Kind::link));
    ASSERT_EQ(notALink.size(), 1);
    EXPECT_EQ(notALink[0].kind, ShareObject::Kind::text);

    const QList<ShareObject> image = shared(ClipboardItem::makeImage(png()));
    ASSERT_EQ(image.size(), 1);
    EXPECT_EQ(image[0].image.size(), QSize(4, 4));
    EXPECT_TRUE(shared(ClipboardItem::makeImage(QByteArrayLiteral("no image"))).isEmpty());

    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    const QList<ShareObject> files = shared(ClipboardItem::makeFile(file));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].url, file);

    EXPECT_TRUE(shared(test::lockedText(QStringLiteral("secret"))).isEmpty());
    ClipboardItem empty = ClipboardItem::makeText(QStringLiteral("x"));
    empty._text.reset();
    EXPECT_TRUE(shared(empty).isEmpty());
}

} // namespace
} // namespace korvalt
