#pragma once

#include "panel/ClipboardListState.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPropertyAnimation>
#include <QSet>
#include <QUuid>

#include <functional>
#include <vector>

namespace korvalt {

class HistoryFilterModel;

// The scrolling column of history rows over the filtered model. Rows are widgets built only when
// they are on screen or about to be, and dropped again once far out of view; a row keeps its
// widget while its entry moves, so a capture builds one row and moves the others.
class HistoryRowsView : public QAbstractScrollArea {
    Q_OBJECT
public:
    struct RowDelegate {
        std::function<QWidget *(const ClipboardItem &item, bool selected, QWidget *parent)> make;
        std::function<void(QWidget *row, bool selected)> setSelected;
        // Shows a changed entry in its row.
        std::function<void(QWidget *row, const ClipboardItem &item)> update;
    };
    static constexpr int spacing = 4;
    static constexpr int horizontalInset = 16;
    static constexpr int verticalInset = 8;

    HistoryRowsView(HistoryFilterModel &model, RowDelegate delegate, QWidget *parent = nullptr);

    void setSelectedIndex(int index);
    // Scrolls the entry's row to the top or the vertical centre of the view, animated.
    void scrollToEntry(const QUuid &id, ClipboardListState::ScrollAnchor anchor, int durationMs);
    // Where the latest scroll request ends (the scroll bar's value).
    int scrollTarget() const { return m_scrollTarget; }

    int rowCount() const { return int(m_rows.size()); }
    // The row's widget when it is built, else none.
    QWidget *rowWidget(int row) const;
    int builtRowCount() const;
    // The row's place in the scrolled content.
    QRect rowRect(int row) const;

signals:
    void keyPressed(korvalt::ClipboardListState::Key key);
    // A printable key that is none of the list's own: the start of a search.
    void textTyped(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Row {
        QUuid id;
        QWidget *widget = nullptr;
        int top = 0;
        int height = 0;
    };

    void syncRows();
    void layoutRows();
    void remeasureRows();
    void placeRows();
    void buildRow(int row);
    void dropRow(Row &row);
    int contentWidth() const;
    int measure(QWidget *widget) const;

    HistoryFilterModel &m_model;
    RowDelegate m_delegate;
    std::vector<Row> m_rows;
    QSet<QUuid> m_changed;
    int m_selectedIndex = 0;
    int m_contentHeight = 0;
    int m_scrollTarget = 0;
    bool m_laying = false;
    QPropertyAnimation m_scroll;
};

} // namespace korvalt
