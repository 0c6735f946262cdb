#include "panel/ClipboardToolbar.h"

#include "panel/FilterChip.h"
#include "panel/SymbolButton.h"
#include "theme/LanguageManager.h"
#include "theme/SymbolPainter.h"
#include "theme/Theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace korvalt {

using Kind = ClipboardItem::Kind;

const std::array<ClipboardToolbar::Chip, 6> ClipboardToolbar::chips {{
    {Kind::all, "square.grid.2x2", "category.all"},
    {Kind::text, "doc.text", "category.text"},
    {Kind::image, "photo", "category.image"},
    {Kind::link, "link", "category.link"},
    {Kind::file, "doc", "category.file"},
    {Kind::code, "chevron.left.forwardslash.chevron.right", "category.code"},
}};

namespace {

constexpr double cornerRadius = 6;
constexpr int clearTextMs = 120;

// The rounded field behind the magnifying glass, the text and the clear-text button.
class SearchFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        painter.fillPath(shape, Theme::surfaceColor());
        painter.strokePath(shape, QPen(Theme::cardBorderColor(), 1));
        paintSymbol(painter, QRectF(8, 0, 12, height()), "magnifyingglass", 12, Theme::tertiaryTextColor());
    }
};

} // namespace

ClipboardToolbar::ClipboardToolbar(QWidget *parent)
    : QWidget(parent)
    , m_search(new QLineEdit)
    , m_clearText(new SymbolButton("xmark.circle.fill", 11, QSize(14, 14),
          [](double) { return SymbolButton::Look {Theme::tertiaryTextColor()}; }))
    , m_clearHistory(new SymbolButton("trash", 13, QSize(32, 32),
          [](double hover) {
              const QColor danger = Theme::dangerColor();
              QColor dangerFill = danger;
              dangerFill.setAlphaF(0.1F);
              QColor dangerStroke = danger;
              dangerStroke.setAlphaF(0.3F);
              return SymbolButton::Look {blend(Theme::secondaryTextColor(), danger, hover),
                  blend(Theme::surfaceColor(), dangerFill, hover), blend(Theme::cardBorderColor(), dangerStroke, hover),
                  1};
          }))
    , m_clearTextTransition(new QVariantAnimation(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    auto *firstRow = new QHBoxLayout;
    firstRow->setSpacing(8);
    firstRow->addWidget(makeSearchField(), 1);
    m_clearHistory->setToolTip(localized(QStringLiteral("clear")));
    connect(m_clearHistory, &QAbstractButton::clicked, this, &ClipboardToolbar::clearRequested);
    firstRow->addWidget(m_clearHistory);
    column->addLayout(firstRow);

    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(4);
    for (std::size_t position = 0; position < chips.size(); ++position) {
        const Chip &spec = chips.at(position);
        auto *chip
            = new FilterChip(spec.symbol, localized(QString::fromLatin1(spec.labelKey)), spec.kind == m_selectedFilter);
        connect(chip, &QAbstractButton::clicked, this, [this, kind = spec.kind] {
            setSelectedFilter(kind);
            emit selectedFilterChanged(kind);
        });
        m_chips.at(position) = chip;
        chipRow->addWidget(chip, 1);
    }
    column->addLayout(chipRow);
}

QWidget *ClipboardToolbar::makeSearchField()
{
    auto *frame = new SearchFrame;
    auto *row = new QHBoxLayout(frame);
    // Room on the left for the magnifying glass the frame draws.
    row->setContentsMargins(8 + 12 + 4, 8, 8, 8);
    row->setSpacing(4);

    m_search->setFrame(false);
    m_search->setFont(Theme::captionFont());
    m_search->setPlaceholderText(localized(QStringLiteral("action.search")));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, Theme::primaryTextColor());
    palette.setColor(QPalette::PlaceholderText, Theme::tertiaryTextColor());
    m_search->setPalette(palette);
    m_search->setTextMargins(0, 0, 0, 0);
    m_search->installEventFilter(this);
    row->addWidget(m_search, 1);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The clear-text button's own click lets it leave with its transition.
        if (!text.isEmpty() || m_clearTextTransition->state() != QAbstractAnimation::Running)
            showClearText(!text.isEmpty(), false);
        emit searchTextChanged(text);
    });

    m_clearText->hide();
    row->addWidget(m_clearText);
    m_clearTextTransition->setDuration(clearTextMs);
    m_clearTextTransition->setEasingCurve(QEasingCurve::OutQuad);
    connect(m_clearTextTransition, &QVariantAnimation::valueChanged, m_clearText,
        [this](const QVariant &value) { m_clearText->setPresence(value.toDouble()); });
    connect(m_clearTextTransition, &QVariantAnimation::finished, m_clearText, [this] {
        if (m_clearText->presence() == 0)
            m_clearText->hide();
    });
    connect(m_clearText, &QAbstractButton::clicked, this, [this] {
        showClearText(false, true);
        m_search->clear();
    });
    return frame;
}

void ClipboardToolbar::showClearText(bool shown, bool animated)
{
    m_clearTextTransition->stop();
    if (shown || !animated) {
        m_clearText->setPresence(1);
        m_clearText->setVisible(shown);
        return;
    }
    m_clearTextTransition->setStartValue(1.0);
    m_clearTextTransition->setEndValue(0.0);
    m_clearTextTransition->start();
}

bool ClipboardToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit searchSubmitted();
        return true;
    case Qt::Key_Down:
        emit listFocusRequested();
        return true;
    default:
        return false;
    }
}

QString ClipboardToolbar::searchText() const
{
    return m_search->text();
}

void ClipboardToolbar::setSearchText(const QString &text)
{
    if (m_search->text() == text)
        return;
    m_search->setText(text);
}

void ClipboardToolbar::setSelectedFilter(Kind kind)
{
    m_selectedFilter = kind;
    for (std::size_t position = 0; position < chips.size(); ++position)
        m_chips.at(position)->setSelected(chips.at(position).kind == kind);
}

FilterChip *ClipboardToolbar::chip(Kind kind) const
{
    for (std::size_t position = 0; position < chips.size(); ++position) {
        if (chips.at(position).kind == kind)
            return m_chips.at(position);
    }
    return nullptr;
}

} // namespace korvalt
