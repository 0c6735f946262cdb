#pragma once

#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QLoggingCategory>
#include <QObject>

#include <functional>

class QMimeData;

namespace korvalt::platform::x11 {

Q_DECLARE_LOGGING_CATEGORY(lcPasteboard)

// The CLIPBOARD selection through QClipboard. The X server announces every change of the
// selection's owner (XFixes); Qt turns that into dataChanged, which advances the change count.
//
// Each conversion request waits at most Qt's own clipboard timeout. Once one read of a change
// runs that long, the owner counts as unresponsive and every further read of the same change
// answers nothing at once, so one stuck owner costs the main thread one timeout, not one per type.
class QtPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    // Larger text is not read into the history.
    static constexpr qsizetype defaultMaximumTextBytes = qsizetype {64} * 1024 * 1024;
    // A read that takes this long ran into the owner's silence.
    static constexpr qint64 unresponsiveReadMs = 2000;

    explicit QtPasteboard(qsizetype maximumTextBytes = defaultMaximumTextBytes, QObject *parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() override;
    QList<QUrl> fileURLs() override;
    std::optional<QByteArray> imageData() override;
    std::optional<QString> string() override;

    void clearContents() override;
    void setString(const QString &text) override;
    void writeImage(const QImage &image) override;
    void writeFileURL(const QUrl &url) override;

private:
    QByteArray read(const QString &format);
    QStringList formats();
    const QMimeData *contents();
    void write(QMimeData *data);

    QClipboard *m_clipboard;
    qsizetype m_maximumTextBytes;
    qint64 m_changeCount = 0;
    qint64 m_unresponsiveChange = -1;
};

} // namespace korvalt::platform::x11
