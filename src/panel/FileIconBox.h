#pragma once

#include <QIcon>
#include <QUrl>
#include <QWidget>

namespace korvalt {

namespace platform {
class FileIcons;
}

// The preview tile of a file entry: the desktop's icon for the file, 28 points on the card fill,
// edged so that it shows on the tile of either theme. It takes no clicks: they belong to the
// preview box around it.
class FileIconBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconExtent = 28;

    FileIconBox(const QUrl &url, platform::FileIcons *icons, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    // Null when the desktop has no icon for the file, or one that draws nothing; the "doc" symbol
    // shows instead.
    const QIcon &icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    QIcon m_icon;
};

} // namespace korvalt
