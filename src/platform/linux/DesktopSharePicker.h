#pragma once

#include "platform/SharePicker.h"

#include <functional>

namespace korvalt::platform {

// Sharing on the Linux desktop: links and files go to the applications the desktop's MIME
// associations name (xdg-open through Qt), files are shown by the file manager's D-Bus
// interface, texts and links become new e-mails through a mailto: address, images are saved.
// Addresses come from the clipboard, so only http(s), mailto and local file addresses are opened.
class DesktopSharePicker final : public SharePicker {
public:
    using Opener = std::function<bool(const QUrl &)>;
    // Asks where to save an image; an empty answer cancels.
    using SavePathChooser = std::function<QString(const QString &suggestedPath)>;
    // Asks the file manager to select the file; false when no file manager answers.
    using FileManager = std::function<bool(const QUrl &file)>;

    DesktopSharePicker();
    DesktopSharePicker(Opener open, SavePathChooser chooseSavePath, FileManager showInFileManager);

    QList<ShareAction> actionsFor(const ShareObject &object) override;
    bool perform(ShareAction action, const ShareObject &object) override;

    // A mail link longer than this is refused by mail clients and command lines alike.
    static constexpr qsizetype maximumMailLinkLength = qsizetype(32) * 1024;

    // The mailto: address for an e-mail whose body is the text; empty when it would be too long.
    static QUrl mailLinkWithBody(const QString &body);
    // A mailto: address kept to its recipients, subject and body: other fields (attachments) of
    // an address from the clipboard are dropped.
    static QUrl sanitizedMailLink(const QUrl &mailLink);

private:
    Opener m_open;
    SavePathChooser m_chooseSavePath;
    FileManager m_showInFileManager;
};

} // namespace korvalt::platform
