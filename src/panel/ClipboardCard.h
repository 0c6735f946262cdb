#pragma once

#include "history/ClipboardItem.h"
#include "panel/CardContent.h"
#include "panel/ShareActionButton.h"
#include "panel/TextTransform.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace korvalt {

class EasedFlag;
class HoverFlag;
class Scheduler;
class SymbolButton;
class ThumbnailLoader;
class CardPreviewBox;
class CardTextColumn;

namespace platform {
class FileIcons;
class SharePicker;
} // namespace platform

// One row of the history list: the preview box, the entry's content with its age and pinned
// badge, and the six action buttons. A click on the preview pastes the entry; a click anywhere
// else outside the buttons expands or collapses the row. The row changes nothing by itself:
// every action leaves through a callback of the list.
class ClipboardCard : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onPaste;
        std::function<void()> onCopy;
        std::function<void()> onDelete;
        std::function<void()> onPin;
        std::function<void()> onLock;
        ShareItems onShareItems;
        std::function<void(TextTransform, const QString &)> onTransform;
    };
    // What the row draws with: the clock for the age and the copy mark, the desktop's share
    // picker and file icons, and the thumbnails of image entries.
    struct Services {
        Scheduler *scheduler = nullptr;
        platform::SharePicker *sharePicker = nullptr;
        platform::FileIcons *fileIcons = nullptr;
        ThumbnailLoader *thumbnails = nullptr;
    };

    static constexpr int minimumRowHeight = 56;
    static constexpr int previewExtent = 44;
    static constexpr int expandMs = 250;

    ClipboardCard(
        const ClipboardItem &item, bool isSelected, Callbacks callbacks, Services services, QWidget *parent = nullptr);

    const ClipboardItem &item() const { return m_item; }
    // Shows a changed entry; hover and expansion stay, as they belong to the entry's id.
    void setItem(const ClipboardItem &item);
    // The buttons call whatever callbacks the row holds when they are pressed.
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);
    bool isHovering() const;
    bool isExpanded() const { return m_isExpanded; }
    // Restores the expansion a row for this entry had (no animation).
    void setExpanded(bool expanded);

    bool shareLooksDisabled() const { return m_shareButton->isDisabledLook(); }

    // The row's pieces, for the list's keyboard handling and for tests.
    QWidget *previewBox() const { return m_preview; }
    QWidget *contentText() const { return m_text; }
    QWidget *actionRow() const { return m_actions; }
    const card::Preview &preview() const { return m_previewSpec; }
    const card::Content &content() const { return m_content; }
    QString ageText() const { return m_age; }
    // Works the age text out again from the clock; repaints only when it changed.
    void refreshAge();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A click toggled the expansion; the list keeps it for the entry's id.
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    void buildButtons();
    void updateButtons();
    void showPreview();
    void toggleExpanded();
    void chooseTransform(TextTransform transform);
    void call(const std::function<void()> &callback) const;

    ClipboardItem m_item;
    bool m_isSelected;
    bool m_isExpanded = false;
    bool m_pressed = false;
    Callbacks m_callbacks;
    Services m_services;

    card::Preview m_previewSpec;
    card::Content m_content;
    QString m_age;
    QImage m_thumbnail;

    QHBoxLayout *m_layout;
    QWidget *m_preview;
    QPointer<QWidget> m_fileIcon;
    QWidget *m_text;
    QWidget *m_actions;
    QHBoxLayout *m_actionLayout;
    QPointer<QWidget> m_transformButton;
    ShareActionButton *m_shareButton = nullptr;
    SymbolButton *m_lockButton = nullptr;
    SymbolButton *m_pinButton = nullptr;
    HoverFlag *m_hover;
    EasedFlag *m_selection;
    QVariantAnimation m_heightAnimation;
    int m_animatedHeight = -1;

    friend class CardPreviewBox;
    friend class CardTextColumn;
};

} // namespace korvalt
