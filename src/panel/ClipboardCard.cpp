#include "panel/ClipboardCard.h"

#include "core/Scheduler.h"
#include "panel/ActionButton.h"
#include "panel/CopyActionButton.h"
#include "panel/FileIconBox.h"
#include "panel/PanelLogging.h"
#include "panel/ThumbnailLoader.h"
#include "theme/EasedFlag.h"
#include "theme/LanguageManager.h"
#include "theme/SymbolPainter.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvalt {

namespace {

constexpr int rowSpacing = 12;
constexpr int horizontalInset = 12;
constexpr int collapsedInset = 8;
constexpr int expandedInset = 12;
constexpr double rowRadius = 8;
constexpr double tileRadius = 6;
constexpr int columnSpacing = 2;
constexpr int metadataSpacing = 8;
constexpr int badgeSpacing = 2;
constexpr int maximumImageHeight = 200;
constexpr double imageRadius = 4;

QFont contentFont(card::Content::Kind kind)
{
    switch (kind) {
    case card::Content::Kind::code:
        return Theme::monospacedFont();
    case card::Content::Kind::locked: {
        QFont font = Theme::bodyFont();
        font.setItalic(true);
        return font;
    }
    default:
        return Theme::bodyFont();
    }
}

QColor contentColor(card::Content::Kind kind)
{
    switch (kind) {
    case card::Content::Kind::locked:
        return Theme::tertiaryTextColor();
    case card::Content::Kind::imageLabel:
        return Theme::secondaryTextColor();
    default:
        return Theme::primaryTextColor();
    }
}

QSizeF fittedImageSize(const QImage &image, int width)
{
    if (image.isNull() || width <= 0)
        return {};
    QSizeF size = QSizeF(image.size()).scaled(QSizeF(width, maximumImageHeight), Qt::KeepAspectRatio);
    return size;
}

} // namespace

// The 44 x 44 square on the row's leading edge; its whole area takes clicks, which paste.
class CardPreviewBox : public QWidget {
public:
    explicit CardPreviewBox(ClipboardCard &card)
        : QWidget(&card)
        , m_card(card)
    {
        setFixedSize(ClipboardCard::previewExtent, ClipboardCard::previewExtent);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_card.call(m_card.m_callbacks.onPaste);
    }
    void paintEvent(QPaintEvent *) override
    {
        const card::Preview &preview = m_card.m_previewSpec;
        if (preview.kind == card::Preview::Kind::fileIcon)
            return; // the file icon box covers the square
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), tileRadius, tileRadius);
        if (preview.kind == card::Preview::Kind::image && !m_card.m_thumbnail.isNull()) {
            // Filled with the aspect kept; the overflow is cropped by the rounded clip.
            const QImage &image = m_card.m_thumbnail;
            const QSizeF filled = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            const QRectF target(QPointF((width() - filled.width()) / 2, (height() - filled.height()) / 2), filled);
            painter.setClipPath(tile);
            painter.drawImage(target, image);
            return;
        }
        painter.fillPath(tile, Theme::cardFillColor());
        paintSymbol(painter, QRectF(rect()), preview.symbol, 16, card::colorOf(preview.tone));
    }

private:
    ClipboardCard &m_card;
};

// The content and the metadata row beneath it. It takes no clicks, so they reach the row.
class CardTextColumn : public QWidget {
public:
    explicit CardTextColumn(ClipboardCard &card)
        : QWidget(&card)
        , m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return contentHeight(width) + columnSpacing + metadataHeight(); }
    QSize sizeHint() const override { return {120, heightForWidth(120)}; }
    QSize minimumSizeHint() const override { return {40, metadataHeight()}; }

    // The content changed: lay it out again at the next measure or paint.
    void invalidate()
    {
        m_linesWidth = -1;
        updateGeometry();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const int contentBottom = paintContent(painter, width());
        paintMetadata(painter, contentBottom + columnSpacing);
    }

private:
    const card::Content &content() const { return m_card.m_content; }

    // Layouts ask for the height more than once per width; a long expanded text is laid out once.
    const QStringList &lines(int width) const
    {
        if (width != m_linesWidth) {
            const card::Content &c = content();
            m_lines = card::layoutLines(c.text, contentFont(c.kind), width, c.maximumLines, c.elide);
            m_linesWidth = width;
        }
        return m_lines;
    }

    int contentHeight(int width) const
    {
        switch (content().kind) {
        case card::Content::Kind::none:
            return 0;
        case card::Content::Kind::image:
            return qCeil(fittedImageSize(m_card.m_thumbnail, width).height());
        default:
            return int(std::max<qsizetype>(1, lines(width).size()))
                * QFontMetrics(contentFont(content().kind)).lineSpacing();
        }
    }

    int metadataHeight() const { return QFontMetrics(Theme::smallFont()).height(); }

    int paintContent(QPainter &painter, int width) const
    {
        const card::Content &c = content();
        if (c.kind == card::Content::Kind::none)
            return 0;
        if (c.kind == card::Content::Kind::image) {
            const QSizeF size = fittedImageSize(m_card.m_thumbnail, width);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(QPointF(0, 0), size), imageRadius, imageRadius);
            painter.save();
            painter.setClipPath(clip);
            painter.drawImage(QRectF(QPointF(0, 0), size), m_card.m_thumbnail);
            painter.restore();
            return qCeil(size.height());
        }
        const QFont font = contentFont(c.kind);
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(contentColor(c.kind));
        int y = 0;
        const QStringList &shown = lines(width);
        for (const QString &line : shown) {
            painter.drawText(QPoint(0, y + metrics.ascent()), line);
            y += metrics.lineSpacing();
        }
        return shown.isEmpty() ? metrics.lineSpacing() : y;
    }

    void paintMetadata(QPainter &painter, int top) const
    {
        const QFont &font = Theme::smallFont();
        const QFontMetrics metrics(font);
        painter.setFont(font);
        painter.setPen(Theme::tertiaryTextColor());
        const int baseline = top + metrics.ascent();
        painter.drawText(QPoint(0, baseline), m_card.m_age);
        if (!m_card.m_item.pinned)
            return;
        const int badgeLeft = metrics.horizontalAdvance(m_card.m_age) + metadataSpacing;
        constexpr int pinExtent = 8;
        paintSymbol(painter, QRectF(badgeLeft, top, pinExtent, metrics.height()), "pin.fill", pinExtent,
            Theme::tertiaryTextColor());
        painter.drawText(
            QPoint(badgeLeft + pinExtent + badgeSpacing, baseline), localized(QStringLiteral("status.pinned")));
    }

    ClipboardCard &m_card;
    mutable int m_linesWidth = -1;
    mutable QStringList m_lines;
};

ClipboardCard::ClipboardCard(
    const ClipboardItem &item, bool isSelected, Callbacks callbacks, Services services, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_isSelected(isSelected)
    , m_callbacks(std::move(callbacks))
    , m_services(services)
    , m_layout(new QHBoxLayout(this))
    , m_preview(new CardPreviewBox(*this))
    , m_text(new CardTextColumn(*this))
    , m_actions(new QWidget(this))
    , m_actionLayout(new QHBoxLayout(m_actions))
    , m_hover(new HoverFlag(this))
    , m_selection(new EasedFlag(this))
{
    Q_ASSERT(m_services.scheduler);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_selection->set(isSelected);

    m_layout->setSpacing(rowSpacing);
    m_layout->addWidget(m_preview, 0, Qt::AlignVCenter);
    m_layout->addWidget(m_text, 1, Qt::AlignVCenter);
    m_layout->addWidget(m_actions, 0, Qt::AlignVCenter);
    m_actionLayout->setContentsMargins(0, 0, 0, 0);
    m_actionLayout->setSpacing(2);

    m_heightAnimation.setDuration(expandMs);
    m_heightAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_heightAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_animatedHeight = value.toInt();
        updateGeometry();
    });
    connect(&m_heightAnimation, &QVariantAnimation::finished, this, [this] {
        m_animatedHeight = -1;
        updateGeometry();
        qCDebug(lcPanel, "Row %s %s", qUtf8Printable(m_item.idString()), m_isExpanded ? "expanded" : "collapsed");
    });
    if (m_services.thumbnails) {
        connect(m_services.thumbnails, &ThumbnailLoader::finished, this, [this](const QString &key) {
            if (m_item.kind == ClipboardItem::Kind::image && key == m_item.idString())
                rebuild();
        });
    }
    buildButtons();
    rebuild();
}

void ClipboardCard::setItem(const ClipboardItem &item)
{
    m_item = item;
    rebuild();
}

void ClipboardCard::setSelected(bool selected)
{
    m_isSelected = selected;
    m_selection->set(selected);
}

bool ClipboardCard::isHovering() const
{
    return m_hover->isOn();
}

void ClipboardCard::setExpanded(bool expanded)
{
    if (m_isExpanded == expanded)
        return;
    m_isExpanded = expanded;
    rebuild();
}

int ClipboardCard::heightForWidth(int width) const
{
    if (m_animatedHeight >= 0)
        return m_animatedHeight;
    return std::max(minimumRowHeight, m_layout->heightForWidth(width));
}

QSize ClipboardCard::sizeHint() const
{
    const int width = std::max(m_layout->sizeHint().width(), 320);
    return {width, heightForWidth(width)};
}

QSize ClipboardCard::minimumSizeHint() const
{
    return {m_layout->minimumSize().width(), minimumRowHeight};
}

void ClipboardCard::rebuild()
{
    const bool image = m_item.kind == ClipboardItem::Kind::image && !m_item.locked;
    std::optional<QSize> points;
    m_thumbnail = QImage();
    if (image && m_services.thumbnails) {
        const QString key = m_item.idString();
        const QByteArray bytes = m_item.imageData().value_or(QByteArray());
        if (!bytes.isEmpty() && m_services.thumbnails->request(key, bytes) == ThumbnailLoader::State::ready) {
            if (const auto thumbnail = m_services.thumbnails->thumbnail(key)) {
                m_thumbnail = thumbnail->image;
                points = thumbnail->points;
            }
        }
    }
    const bool decodes = !m_thumbnail.isNull();
    m_previewSpec = card::previewFor(m_item, decodes);
    m_content = card::contentFor(m_item, m_isExpanded, decodes, points);
    m_age = card::relativeTime(m_item.date, m_services.scheduler->now());
    const int inset = m_isExpanded ? expandedInset : collapsedInset;
    m_layout->setContentsMargins(horizontalInset, inset, horizontalInset, inset);
    showPreview();
    updateButtons();
    static_cast<CardTextColumn *>(m_text)->invalidate();
    updateGeometry();
    update();
    m_preview->update();
}

void ClipboardCard::showPreview()
{
    // Every rebuild asks the desktop for the file's icon again.
    delete m_fileIcon;
    if (m_previewSpec.kind == card::Preview::Kind::fileIcon) {
        m_fileIcon = new FileIconBox(m_previewSpec.file, m_services.fileIcons, m_preview);
        m_fileIcon->setGeometry(m_preview->rect());
        m_fileIcon->show();
    }
}

void ClipboardCard::buildButtons()
{
    m_actionLayout->addWidget(new CopyActionButton(
        localized(QStringLiteral("action.copy")), [this] { call(m_callbacks.onCopy); }, *m_services.scheduler,
        m_actions));
    m_shareButton = new ShareActionButton(
        localized(QStringLiteral("action.share")), m_item.locked,
        [this] { return m_callbacks.onShareItems ? m_callbacks.onShareItems() : QList<platform::ShareObject>(); },
        m_services.sharePicker, m_actions);
    m_actionLayout->addWidget(m_shareButton);
    // The lock and pin buttons take their entry's symbols and tooltips in updateButtons().
    m_lockButton = new ActionButton(
        "lock.open", QString(), false, [this] { call(m_callbacks.onLock); }, m_actions);
    m_actionLayout->addWidget(m_lockButton);
    m_pinButton = new ActionButton(
        "pin", QString(), false, [this] { call(m_callbacks.onPin); }, m_actions);
    m_actionLayout->addWidget(m_pinButton);
    m_actionLayout->addWidget(new ActionButton(
        "trash", localized(QStringLiteral("delete")), true, [this] { call(m_callbacks.onDelete); }, m_actions));
}

void ClipboardCard::refreshAge()
{
    QString age = card::relativeTime(m_item.date, m_services.scheduler->now());
    if (age == m_age)
        return;
    m_age = std::move(age);
    m_text->update();
}

void ClipboardCard::updateButtons()
{
    const card::ActionRow row = card::actionRowFor(m_item);
    if (row.transformMenu && !m_transformButton) {
        m_transformButton
            = new TransformMenuButton([this](TextTransform transform) { chooseTransform(transform); }, m_actions);
        m_actionLayout->insertWidget(1, m_transformButton);
    } else if (!row.transformMenu && m_transformButton) {
        delete m_transformButton;
    }
    m_shareButton->setDisabledLook(row.shareDisabled);
    m_lockButton->setSymbol(row.lockSymbol);
    m_lockButton->setToolTip(localized(row.lockTooltipKey));
    m_pinButton->setSymbol(row.pinSymbol);
    m_pinButton->setToolTip(localized(row.pinTooltipKey));
}

void ClipboardCard::chooseTransform(TextTransform transform)
{
    // Read again: the entry may have been locked since the menu opened.
    if (m_item.locked)
        return;
    const std::optional<QString> text = card::transformableText(m_item);
    if (text && m_callbacks.onTransform)
        m_callbacks.onTransform(transform, *text);
}

void ClipboardCard::call(const std::function<void()> &callback) const
{
    if (callback)
        callback();
}

void ClipboardCard::toggleExpanded()
{
    const int from = height();
    m_isExpanded = !m_isExpanded;
    rebuild();
    if (isVisible()) {
        m_heightAnimation.stop();
        m_animatedHeight = -1;
        const int to = heightForWidth(width());
        m_animatedHeight = from;
        m_heightAnimation.setStartValue(from);
        m_heightAnimation.setEndValue(to);
        m_heightAnimation.start();
    }
    emit expandedChanged(m_isExpanded);
}

void ClipboardCard::paintEvent(QPaintEvent *)
{
    const double hover = m_hover->value();
    const double selected = m_selection->value();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double lineWidth = 1.0 + 0.5 * selected;
    const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(frame, rowRadius, rowRadius);
    const QColor idle = blend(Theme::surfaceColor(), Theme::hoverFillColor(), hover);
    painter.fillPath(shape, blend(idle, Theme::selectedFillColor(), selected));
    QPen border(blend(Theme::cardBorderColor(), Theme::accentColor(), selected), lineWidth);
    border.setCapStyle(Qt::FlatCap);
    border.setJoinStyle(Qt::MiterJoin);
    border.setMiterLimit(10);
    painter.strokePath(shape, border);
}

void ClipboardCard::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClipboardCard::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        toggleExpanded();
}

} // namespace korvalt
