#include "panel/HistoryRowsView.h"

#include "panel/HistoryFilterModel.h"
#include "theme/Theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>

namespace korvalt {
namespace {

// The height of a row that has not been built yet.
constexpr int estimatedRowHeight = 72;

// Rows are built this many screens beyond the visible part and dropped beyond twice as far.
constexpr int buildAheadScreens = 1;
constexpr int keepScreens = 2;

std::optional<ClipboardListState::Key> listKey(const QKeyEvent &event)
{
    using Key = ClipboardListState::Key;
    switch (event.key()) {
    case Qt::Key_Up:
        return Key::up;
    case Qt::Key_Down:
        return Key::down;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key::enter;
    case Qt::Key_Space:
        return Key::space;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return Key::backspace;
    default:
        return std::nullopt;
    }
}

// Text that a key typed into a field would insert: no shortcut modifier, nothing unprintable.
bool isTyping(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers shortcuts = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = event.text();
    return !(event.modifiers() & shortcuts) && !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar character) { return character.isPrint(); });
}

} // namespace

HistoryRowsView::HistoryRowsView(HistoryFilterModel &model, RowDelegate delegate, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_delegate(std::move(delegate))
    , m_scroll(verticalScrollBar(), "value")
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setStyleSheet(Theme::verticalScrollBarStyleSheet());
    viewport()->setAutoFillBackground(false);
    m_scroll.setEasingCurve(QEasingCurve::InOutQuad);

    connect(&model, &QAbstractItemModel::rowsInserted, this, &HistoryRowsView::syncRows);
    connect(&model, &QAbstractItemModel::rowsRemoved, this, &HistoryRowsView::syncRows);
    connect(&model, &QAbstractItemModel::rowsMoved, this, &HistoryRowsView::syncRows);
    connect(&model, &QAbstractItemModel::modelReset, this, &HistoryRowsView::syncRows);
    connect(&model, &QAbstractItemModel::layoutChanged, this, &HistoryRowsView::syncRows);
    connect(&model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &first, const QModelIndex &last) {
        // A changed entry is shown again in its own row; its neighbours stay as they are.
        for (int row = first.row(); row <= last.row() && row < m_model.rowCount(); ++row)
            m_changed.insert(m_model.itemAt(row).id);
        syncRows();
    });
    syncRows();
}

void HistoryRowsView::syncRows()
{
    QHash<QUuid, Row> previous;
    for (Row &row : m_rows)
        previous.insert(row.id, row);
    std::vector<Row> rows;
    const int count = m_model.rowCount();
    rows.reserve(std::size_t(count));
    for (int index = 0; index < count; ++index) {
        const QUuid id = m_model.itemAt(index).id;
        Row row = previous.take(id);
        if (row.id.isNull()) {
            row = Row {id, nullptr, 0, estimatedRowHeight};
        } else if (row.widget && m_changed.contains(id)) {
            m_delegate.update(row.widget, m_model.itemAt(index));
            row.height = measure(row.widget);
        }
        rows.push_back(row);
    }
    for (Row &gone : previous)
        dropRow(gone);
    m_changed.clear();
    m_rows = std::move(rows);
    // Rows that moved may have moved onto or off the selected index.
    for (int index = 0; index < rowCount(); ++index) {
        if (QWidget *widget = rowWidget(index))
            m_delegate.setSelected(widget, index == m_selectedIndex);
    }
    layoutRows();
}

void HistoryRowsView::dropRow(Row &row)
{
    if (!row.widget)
        return;
    // The row may be the one whose button started this change: it goes once that has returned.
    row.widget->hide();
    row.widget->removeEventFilter(this);
    row.widget->deleteLater();
    row.widget = nullptr;
}

int HistoryRowsView::contentWidth() const
{
    return std::max(0, viewport()->width() - 2 * horizontalInset);
}

int HistoryRowsView::measure(QWidget *widget) const
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(contentWidth()) : widget->sizeHint().height();
}

void HistoryRowsView::buildRow(int index)
{
    Row &row = m_rows.at(std::size_t(index));
    row.widget = m_delegate.make(m_model.itemAt(index), index == m_selectedIndex, viewport());
    row.widget->installEventFilter(this);
    row.height = measure(row.widget);
}

void HistoryRowsView::layoutRows()
{
    if (m_laying)
        return;
    m_laying = true;
    placeRows();
    // Build what is on screen or about to be, with the heights known so far.
    const int screen = std::max(1, viewport()->height());
    const int scrolled = verticalScrollBar()->value();
    const int buildFrom = scrolled - buildAheadScreens * screen;
    const int buildTo = scrolled + (1 + buildAheadScreens) * screen;
    const int keepFrom = scrolled - keepScreens * screen;
    const int keepTo = scrolled + (1 + keepScreens) * screen;
    bool built = false;
    for (int index = 0; index < rowCount(); ++index) {
        Row &row = m_rows.at(std::size_t(index));
        const int bottom = row.top + row.height;
        if (!row.widget && bottom >= buildFrom && row.top <= buildTo) {
            buildRow(index);
            built = true;
        } else if (row.widget && (bottom < keepFrom || row.top > keepTo)) {
            dropRow(row);
        }
    }
    if (built)
        placeRows();
    m_laying = false;
}

void HistoryRowsView::placeRows()
{
    int top = verticalInset;
    for (Row &row : m_rows) {
        row.top = top;
        top += row.height + spacing;
    }
    m_contentHeight = m_rows.empty() ? 0 : top - spacing + verticalInset;
    const int screen = viewport()->height();
    verticalScrollBar()->setPageStep(screen);
    verticalScrollBar()->setSingleStep(estimatedRowHeight / 2);
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - screen));
    const int scrolled = verticalScrollBar()->value();
    for (const Row &row : m_rows) {
        if (!row.widget)
            continue;
        row.widget->setGeometry(horizontalInset, row.top - scrolled, contentWidth(), row.height);
        row.widget->show();
    }
}

void HistoryRowsView::setSelectedIndex(int index)
{
    if (m_selectedIndex == index)
        return;
    for (int row : {m_selectedIndex, index}) {
        if (QWidget *widget = rowWidget(row))
            m_delegate.setSelected(widget, row == index);
    }
    m_selectedIndex = index;
}

void HistoryRowsView::scrollToEntry(const QUuid &id, ClipboardListState::ScrollAnchor anchor, int durationMs)
{
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&id](const Row &row) { return row.id == id; });
    if (found == m_rows.end())
        return;
    const int index = int(found - m_rows.begin());
    if (!found->widget) {
        buildRow(index);
        placeRows();
    }
    const Row &row = m_rows.at(std::size_t(index));
    const int screen = viewport()->height();
    const int wanted = anchor == ClipboardListState::ScrollAnchor::top ? row.top - verticalInset
                                                                       : row.top + row.height / 2 - screen / 2;
    m_scrollTarget = std::clamp(wanted, 0, verticalScrollBar()->maximum());
    m_scroll.stop();
    m_scroll.setDuration(durationMs);
    m_scroll.setStartValue(verticalScrollBar()->value());
    m_scroll.setEndValue(m_scrollTarget);
    m_scroll.start();
}

QWidget *HistoryRowsView::rowWidget(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows.at(std::size_t(row)).widget : nullptr;
}

int HistoryRowsView::builtRowCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const Row &row) { return row.widget != nullptr; }));
}

QRect HistoryRowsView::rowRect(int row) const
{
    const Row &place = m_rows.at(std::size_t(row));
    return {horizontalInset, place.top, contentWidth(), place.height};
}

void HistoryRowsView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    for (Row &row : m_rows) {
        if (row.widget)
            row.height = measure(row.widget);
    }
    layoutRows();
}

void HistoryRowsView::scrollContentsBy(int, int)
{
    layoutRows();
}

void HistoryRowsView::keyPressEvent(QKeyEvent *event)
{
    const std::optional<ClipboardListState::Key> key = listKey(*event);
    if (key) {
        event->accept();
        emit keyPressed(*key);
    } else if (isTyping(*event)) {
        event->accept();
        emit textTyped(event->text());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

bool HistoryRowsView::eventFilter(QObject *watched, QEvent *event)
{
    // A row whose own content changed lays itself out again.
    if (event->type() == QEvent::LayoutRequest)
        remeasureRows();
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool HistoryRowsView::viewportEvent(QEvent *event)
{
    // A row that changes its height (expanding, collapsing, every step in between) tells its
    // parent, the viewport.
    if (event->type() == QEvent::LayoutRequest)
        remeasureRows();
    return QAbstractScrollArea::viewportEvent(event);
}

void HistoryRowsView::remeasureRows()
{
    // Rows ask again after every placing; only a new height moves anything.
    bool moved = false;
    for (Row &row : m_rows) {
        if (!row.widget)
            continue;
        const int height = measure(row.widget);
        moved = moved || height != row.height;
        row.height = height;
    }
    if (moved)
        layoutRows();
}

} // namespace korvalt
