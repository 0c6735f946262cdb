#pragma once

#include "history/ClipboardItem.h"
#include "theme/Symbols.h"

#include <QWidget>

#include <array>

class QLineEdit;
class QVariantAnimation;

namespace korvalt {

class FilterChip;
class SymbolButton;

// The top of the clipboard screen: the search field with its clear-text button, the
// clear-history button and the six kind chips. It owns no data: the search text and the kind
// filter belong to the history list, which sets them in and hears every change the user makes.
class ClipboardToolbar : public QWidget {
    Q_OBJECT
public:
    struct Chip {
        ClipboardItem::Kind kind;
        Symbol symbol;
        const char *labelKey;
    };
    // On screen a link comes before a file, unlike the kinds' own order.
    static const std::array<Chip, 6> chips;

    explicit ClipboardToolbar(QWidget *parent = nullptr);

    QString searchText() const;
    void setSearchText(const QString &text);
    ClipboardItem::Kind selectedFilter() const { return m_selectedFilter; }
    void setSelectedFilter(ClipboardItem::Kind kind);

    QLineEdit *searchField() const { return m_search; }
    SymbolButton *clearTextButton() const { return m_clearText; }
    SymbolButton *clearHistoryButton() const { return m_clearHistory; }
    FilterChip *chip(ClipboardItem::Kind kind) const;

signals:
    void searchTextChanged(const QString &text);
    // A chip was clicked, also the selected one.
    void selectedFilterChanged(korvalt::ClipboardItem::Kind kind);
    void clearRequested();
    // Return in the search field: the selected entry is to be pasted.
    void searchSubmitted();
    // The down arrow in the search field: the keyboard goes back to the list.
    void listFocusRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makeSearchField();
    void showClearText(bool shown, bool animated);

    QLineEdit *m_search;
    SymbolButton *m_clearText;
    SymbolButton *m_clearHistory;
    QVariantAnimation *m_clearTextTransition;
    std::array<FilterChip *, 6> m_chips {};
    ClipboardItem::Kind m_selectedFilter = ClipboardItem::Kind::all;
};

} // namespace korvalt
