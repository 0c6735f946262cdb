#include "platform/linux/DesktopSharePicker.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QUrlQuery>

#include <utility>

Q_LOGGING_CATEGORY(lcShare, KORVALT_APP_ID ".Share")

namespace korvalt::platform {

namespace {

bool isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool isMailLink(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(u"mailto", Qt::CaseInsensitive) == 0;
}

bool isExistingLocalFile(const QUrl &url)
{
    return url.isValid() && url.isLocalFile() && QFileInfo::exists(url.toLocalFile());
}

QString chooseSavePathWithDialog(const QString &suggestedPath)
{
    return QFileDialog::getSaveFileName(nullptr, QString(), suggestedPath, QStringLiteral("PNG (*.png)"));
}

// The file manager's own D-Bus interface selects the file; the call is asynchronous so a file
// manager that is slow to start holds nothing up.
bool showWithFileManager(const QUrl &file)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList {file.toString(QUrl::FullyEncoded)} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    return bus.send(call);
}

} // namespace

DesktopSharePicker::DesktopSharePicker()
    : DesktopSharePicker(QDesktopServices::openUrl, chooseSavePathWithDialog, showWithFileManager)
{
}

DesktopSharePicker::DesktopSharePicker(Opener open, SavePathChooser chooseSavePath, FileManager showInFileManager)
    : m_open(std::move(open))
    , m_chooseSavePath(std::move(chooseSavePath))
    , m_showInFileManager(std::move(showInFileManager))
{
}

QList<ShareAction> DesktopSharePicker::actionsFor(const ShareObject &object)
{
    switch (object.kind) {
    case ShareObject::Kind::text:
        if (object.text.isEmpty() || mailLinkWithBody(object.text).isEmpty())
            return {};
        return {ShareAction::composeEmail};
    case ShareObject::Kind::url:
        if (isWebLink(object.url)) {
            if (mailLinkWithBody(object.url.toString()).isEmpty())
                return {ShareAction::openLink};
            return {ShareAction::openLink, ShareAction::composeEmail};
        }
        if (isMailLink(object.url))
            return {ShareAction::composeEmail};
        if (isExistingLocalFile(object.url))
            return {ShareAction::openFile, ShareAction::showInFileManager};
        return {};
    case ShareObject::Kind::image:
        if (object.image.isNull())
            return {};
        return {ShareAction::saveImage};
    }
    return {};
}

bool DesktopSharePicker::perform(ShareAction action, const ShareObject &object)
{
    if (!actionsFor(object).contains(action)) {
        qCWarning(lcShare, "Share action %d is not offered for this object", static_cast<int>(action));
        return false;
    }
    switch (action) {
    case ShareAction::openLink:
    case ShareAction::openFile:
        return m_open(object.url);
    case ShareAction::composeEmail:
        if (object.kind == ShareObject::Kind::url && isMailLink(object.url))
            return m_open(sanitizedMailLink(object.url));
        return m_open(mailLinkWithBody(object.kind == ShareObject::Kind::url ? object.url.toString() : object.text));
    case ShareAction::showInFileManager:
        if (m_showInFileManager(object.url))
            return true;
        // No file manager answers on D-Bus: open the folder that holds the file instead.
        return m_open(QUrl::fromLocalFile(QFileInfo(object.url.toLocalFile()).absolutePath()));
    case ShareAction::saveImage: {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString path = m_chooseSavePath(QDir(pictures).filePath(QStringLiteral("Image.png")));
        if (path.isEmpty())
            return false;
        if (!object.image.save(path, "PNG")) {
            qCWarning(lcShare, "Could not save the image to %s", qUtf8Printable(path));
            return false;
        }
        return true;
    }
    }
    return false;
}

QUrl DesktopSharePicker::mailLinkWithBody(const QString &body)
{
    // Every character takes at least one byte of the link: a longer text cannot fit.
    if (body.size() > maximumMailLinkLength)
        return {};
    const QByteArray link = "mailto:?body=" + QUrl::toPercentEncoding(body);
    if (link.size() > maximumMailLinkLength)
        return {};
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

QUrl DesktopSharePicker::sanitizedMailLink(const QUrl &mailLink)
{
    static const QStringList kept = {QStringLiteral("to"), QStringLiteral("cc"), QStringLiteral("bcc"),
        QStringLiteral("subject"), QStringLiteral("body")};
    QStringList fields;
    for (const auto &[name, value] : QUrlQuery(mailLink).queryItems(QUrl::FullyEncoded)) {
        if (kept.contains(name.toLower()))
            fields.append(name + u'=' + value);
    }
    QString link = QStringLiteral("mailto:") + mailLink.path(QUrl::FullyEncoded);
    if (!fields.isEmpty())
        link += u'?' + fields.join(u'&');
    return QUrl(link, QUrl::StrictMode);
}

} // namespace korvalt::platform
