#include "platform/linux/DesktopSharePicker.h"
#include "platform/linux/ThemeFileIcons.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace korvalt::platform;

namespace {

// A picker whose desktop is recorded: what it opened, which files it asked the file manager to
// show, and where it was asked to save.
class SharePickerTest : public ::testing::Test {
protected:
    SharePickerTest()
        : picker(
            [this](const QUrl &url) {
                opened.append(url);
                return openSucceeds;
            },
            [this](const QString &suggested) {
                suggestedPaths.append(suggested);
                return savePath;
            },
            [this](const QUrl &file) {
                shown.append(file);
                return fileManagerAnswers;
            })
    {
        QFile file(dir.filePath(QStringLiteral("notes.txt")));
        file.open(QIODevice::WriteOnly);
        file.write("notes");
    }

    QUrl existingFile() const { return QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt"))); }

    QTemporaryDir dir;
    bool openSucceeds = true;
    bool fileManagerAnswers = true;
    QString savePath;
    QList<QUrl> opened;
    QList<QUrl> shown;
    QStringList suggestedPaths;
    DesktopSharePicker picker;
};

using Actions = QList<ShareAction>;

} // namespace

TEST_F(SharePickerTest, OffersWhatTheDesktopCanDoForEachKindOfObject)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const struct {
        const char *name = nullptr;
        ShareObject object;
        Actions expected;
    } cases[] = {
        {"text", ShareObject::fromText(QStringLiteral("hello")), {ShareAction::composeEmail}},
        {"empty text", ShareObject::fromText(QString()), {}},
        {"text too long for a mail link", ShareObject::fromText(QString(40'000, u'x')), {}},
        {"web link", ShareObject::fromUrl(QUrl(QStringLiteral("https://example.org/a?b=c"))),
            {ShareAction::openLink, ShareAction::composeEmail}},
        {"plain http", ShareObject::fromUrl(QUrl(QStringLiteral("HTTP://example.org"))),
            {ShareAction::openLink, ShareAction::composeEmail}},
        {"web link without host", ShareObject::fromUrl(QUrl(QStringLiteral("https:relative"))), {}},
        {"mail address", ShareObject::fromUrl(QUrl(QStringLiteral("mailto:someone@example.org"))),
            {ShareAction::composeEmail}},
        {"script address", ShareObject::fromUrl(QUrl(QStringLiteral("javascript:alert(1)"))), {}},
        {"other scheme", ShareObject::fromUrl(QUrl(QStringLiteral("smb://server/share"))), {}},
        {"existing file", ShareObject::fromUrl(existingFile()),
            {ShareAction::openFile, ShareAction::showInFileManager}},
        {"file that is gone", ShareObject::fromUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.txt")))), {}},
        {"remote file address", ShareObject::fromUrl(QUrl(QStringLiteral("file://otherhost/etc/passwd"))), {}},
        {"image", ShareObject::fromImage(image), {ShareAction::saveImage}},
        {"null image", ShareObject::fromImage(QImage()), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(picker.actionsFor(c.object), c.expected) << c.name;
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(SharePickerTest, OpensLinksAndFilesAndRefusesActionsNotOffered)
{
    const QUrl link(QStringLiteral("https://example.org/page"));
    EXPECT_TRUE(picker.perform(ShareAction::openLink, ShareObject::fromUrl(link)));
    EXPECT_TRUE(picker.perform(ShareAction::openFile, ShareObject::fromUrl(existingFile())));
    EXPECT_EQ(opened, (QList<QUrl> {link, existingFile()}));

    opened.clear();
    EXPECT_FALSE(picker.perform(ShareAction::openLink, ShareObject::fromUrl(QUrl(QStringLiteral("javascript:x")))));
    EXPECT_FALSE(picker.perform(ShareAction::openFile, ShareObject::fromUrl(link)));
    EXPECT_FALSE(picker.perform(ShareAction::saveImage, ShareObject::fromText(QStringLiteral("x"))));
    EXPECT_TRUE(opened.isEmpty());

    openSucceeds = false;
    EXPECT_FALSE(picker.perform(ShareAction::openLink, ShareObject::fromUrl(link)));
}

TEST_F(SharePickerTest, MailsTextsAndLinksAsTheBodyAndKeepOnlyMailFieldsOfAMailAddress)
{
    const QString text = QStringLiteral("a&b=c #1 é\n+");
    ASSERT_TRUE(picker.perform(ShareAction::composeEmail, ShareObject::fromText(text)));
    ASSERT_TRUE(picker.perform(
        ShareAction::composeEmail, ShareObject::fromUrl(QUrl(QStringLiteral("https://example.org/?q=1&r=2")))));
    ASSERT_TRUE(picker.perform(ShareAction::composeEmail,
        ShareObject::fromUrl(QUrl(QStringLiteral(
            "mailto:a@example.org?subject=Hi%20there&attach=/home/user/.ssh/id_rsa&Body=x&attachment=f")))));
    ASSERT_EQ(opened.size(), 3);

    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), text);
    EXPECT_EQ(QUrlQuery(opened[0]).queryItems().size(), 1);
    EXPECT_EQ(QUrlQuery(opened[1]).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
        QStringLiteral("https://example.org/?q=1&r=2"));
    EXPECT_EQ(opened[2].toString(QUrl::FullyEncoded), QStringLiteral("mailto:a@example.org?subject=Hi%20there&Body=x"));
}

TEST_F(SharePickerTest, ShowsFilesInTheFileManagerOrOpensTheirFolder)
{
    EXPECT_TRUE(picker.perform(ShareAction::showInFileManager, ShareObject::fromUrl(existingFile())));
    EXPECT_EQ(shown, QList<QUrl> {existingFile()});
    EXPECT_TRUE(opened.isEmpty());

    fileManagerAnswers = false;
    EXPECT_TRUE(picker.perform(ShareAction::showInFileManager, ShareObject::fromUrl(existingFile())));
    EXPECT_EQ(opened, QList<QUrl> {QUrl::fromLocalFile(dir.path())});
}

TEST_F(SharePickerTest, SavesTheImageWhereTheUserChoosesAndNothingWhenCancelled)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    EXPECT_FALSE(picker.perform(ShareAction::saveImage, ShareObject::fromImage(image)));
    ASSERT_EQ(suggestedPaths.size(), 1);
    EXPECT_TRUE(suggestedPaths[0].endsWith(QStringLiteral(".png")));

    savePath = dir.filePath(QStringLiteral("saved.png"));
    EXPECT_TRUE(picker.perform(ShareAction::saveImage, ShareObject::fromImage(image)));
    const QImage saved(savePath);
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(3, 2));
    EXPECT_EQ(saved.pixelColor(1, 1), QColor(10, 200, 30));

    savePath = dir.filePath(QStringLiteral("no/such/folder/saved.png"));
    EXPECT_FALSE(picker.perform(ShareAction::saveImage, ShareObject::fromImage(image)));
}

TEST(ThemeFileIconsTest, FilesGetTheIconOfTheirTypeAlsoWhenGone)
{
    ThemeFileIcons icons;
    QTemporaryDir dir;
    const struct {
        QString path;
        QStringList names;
    } cases[] = {
        {dir.path(), {QStringLiteral("inode-directory"), QStringLiteral("folder")}},
        {dir.filePath(QStringLiteral("gone.png")), {QStringLiteral("image-png"), QStringLiteral("image-x-generic")}},
        {dir.filePath(QStringLiteral("gone.txt")), {QStringLiteral("text-plain"), QStringLiteral("text-x-generic")}},
        {dir.filePath(QStringLiteral("no-extension")),
            {QStringLiteral("application-octet-stream"), QStringLiteral("application-x-generic"),
                QStringLiteral("text-x-generic")}},
    };
    for (const auto &c : cases) {
        const QIcon icon = icons.iconForFile(c.path);
        EXPECT_FALSE(icon.isNull()) << qPrintable(c.path);
        EXPECT_TRUE(c.names.contains(icon.name())) << qPrintable(c.path) << " got " << qPrintable(icon.name());
    }
}
