#pragma once

#include "platform/Pasteboard.h"
#include "platform/x11/X11SelectionReader.h"

#include <QClipboard>
#include <QLoggingCategory>
#include <QObject>

class QMimeData;

namespace korvalt::platform::x11 {

Q_DECLARE_LOGGING_CATEGORY(lcPasteboard)

// The CLIPBOARD selection. Writes go through QClipboard; the X server announces every change of
// the selection's owner (XFixes), which Qt turns into dataChanged, which advances the change count
// and calls the change handler. Without XFixes Qt hears only of its own writes and losses.
// What this process put there is read from QClipboard at once; another client's content is read
// by an X11SelectionReader, so no owner can hold up the main thread longer than a read allows.
class QtPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    // Larger text is not read into the history.
    static constexpr qsizetype defaultMaximumTextBytes = qsizetype {64} * 1024 * 1024;
    // Nor larger images.
    static constexpr qsizetype maximumImageBytes = qsizetype {256} * 1024 * 1024;
    // Offered types beyond this many are not looked at.
    static constexpr int maximumTypes = 1024;
    // An owner that shows no progress for this long does not answer.
    static constexpr std::chrono::milliseconds answerTimeout {2000};
    // One change, every request together.
    static constexpr std::chrono::milliseconds readTimeout {15000};

    explicit QtPasteboard(qsizetype maximumTextBytes = defaultMaximumTextBytes, QObject *parent = nullptr);

    // The file URLs of a text/uri-list, without its comments and non-file URLs.
    static QList<QUrl> fileURLsFromUriList(const QByteArray &list);

    qint64 changeCount() const override { return m_changeCount; }
    bool announcesChanges() const override { return m_announces; }
    void setChangeHandler(ChangeHandler changed) override { m_changed = std::move(changed); }
    std::optional<PasteboardContent> readContent(std::chrono::milliseconds wait, LateContent late) override;

    void clearContents() override;
    void setString(const QString &text, Offer offer) override;
    void writeImage(const QImage &image, Offer offer) override;
    void writeFileURL(const QUrl &url, Offer offer) override;

private:
    PasteboardContent ownContent() const;
    void write(QMimeData *data, Offer offer);

    QClipboard *m_clipboard;
    qint64 m_changeCount = 0;
    X11SelectionReader m_reader;
    bool m_announces;
    ChangeHandler m_changed;
};

} // namespace korvalt::platform::x11
