#pragma once

#include "platform/Pasteboard.h"

namespace korvalt::platform {

// In-memory pasteboard for tests: content is set by the test (as another application would) or
// by the writes; every change advances the change count and is announced (unless the test says the
// desktop announces none), and reads are counted. The owner of the content answers at once unless
// the test makes it slow or silent.
class FakePasteboard final : public Pasteboard {
public:
    using Content = PasteboardContent;

    // Another application puts content on the pasteboard.
    void putContent(Content content);
    // The owners from now on answer after this long; none: they never answer.
    void setAnswerDelay(std::optional<std::chrono::milliseconds> delay) { m_answerDelay = delay; }
    // A slow owner finally delivers what the read still under way asked for; false when no read waits.
    bool deliverPendingRead();
    bool hasPendingRead() const { return bool(m_pending); }

    qint64 changeCount() const override { return m_changeCount; }
    bool announcesChanges() const override { return announces; }
    void setChangeHandler(ChangeHandler changed) override { m_changed = std::move(changed); }
    std::optional<Content> readContent(std::chrono::milliseconds wait, LateContent late) override;

    void clearContents() override;
    void setString(const QString &text, Offer offer) override;
    void writeImage(const QImage &image, Offer offer) override;
    void writeFileURL(const QUrl &url, Offer offer) override;

    const Content &content() const { return m_content; }
    bool announces = true;
    int reads = 0;
    int writes = 0; // clears included
    // What the last read was willing to wait for.
    std::chrono::milliseconds lastWait {};

private:
    struct PendingRead {
        Content content;
        LateContent late;
    };

    void replace(Content content, Offer offer = Offer::plain);

    Content m_content;
    qint64 m_changeCount = 0;
    std::optional<std::chrono::milliseconds> m_answerDelay = std::chrono::milliseconds(0);
    std::optional<PendingRead> m_pending;
    ChangeHandler m_changed;
};

} // namespace korvalt::platform
