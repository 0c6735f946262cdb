#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

namespace korvalt::platform {

// One object handed to the share picker: a text, an address (a web or mail link, or a file's
// location) or an image.
struct ShareObject {
    enum class Kind { text, url, image };

    static ShareObject fromText(const QString &text) { return {Kind::text, text, {}, {}}; }
    static ShareObject fromUrl(const QUrl &url) { return {Kind::url, {}, url, {}}; }
    static ShareObject fromImage(const QImage &image) { return {Kind::image, {}, {}, image}; }

    Kind kind = Kind::text;
    QString text;
    QUrl url;
    QImage image;
};

// What the desktop can do with a shared object.
enum class ShareAction {
    openLink, // a web address, in the browser
    composeEmail, // a new e-mail: to a mail address, or with the text or web address as its body
    openFile, // a local file, with the application the desktop picks for it
    showInFileManager, // a local file, selected in the file manager
    saveImage, // an image, to a file the user chooses
};

class SharePicker {
public:
    virtual ~SharePicker() = default;

    // The actions the desktop offers for the object, in menu order; empty when it offers none.
    virtual QList<ShareAction> actionsFor(const ShareObject &object) = 0;
    // Carries one of the object's actions out. Answers false when it could not be started (the
    // action is not offered for the object, or the desktop refused it).
    virtual bool perform(ShareAction action, const ShareObject &object) = 0;
};

} // namespace korvalt::platform
