#pragma once

#include "core/Scheduler.h"
#include "panel/ClipboardCard.h"
#include "panel/ClipboardListActions.h"

#include <QSet>
#include <QUuid>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace korvalt {

class ClipboardListState;
class ClipboardToolbar;
class HistoryRowsView;
class ToastPresenter;
class ToastView;

namespace platform {
class FileIcons;
class SharePicker;
} // namespace platform

// What the history list works with besides its callbacks. Every reference outlives the list.
struct ListEnvironment {
    Store &store;
    platform::Pasteboard &pasteboard;
    Scheduler &scheduler;
    // None: rows offer nothing to share and draw no file icons.
    platform::SharePicker *sharePicker = nullptr;
    platform::FileIcons *fileIcons = nullptr;
};

// The clipboard screen: the toolbar, and below it the rows of the entries on view or the empty
// state, with the toast over the top. The logic lives in ClipboardListState (what is on view and
// selected), ClipboardListActions (what the user does) and ToastPresenter; this widget draws them
// and forwards input.
class ClipboardListView : public QWidget {
    Q_OBJECT
public:
    ClipboardListView(ListEnvironment environment, ListCallbacks callbacks, QWidget *parent = nullptr);
    ~ClipboardListView() override;

    ClipboardListState &state() const { return *m_state; }
    ClipboardListActions &actions() const { return *m_actions; }
    ToastPresenter &toasts() const { return *m_toasts; }
    ClipboardToolbar *toolbar() const { return m_toolbar; }
    HistoryRowsView *rows() const { return m_rows; }
    ToastView *toastView() const { return m_toastView; }
    // The empty state's widget and texts, for what is on view.
    QWidget *emptyState() const { return m_empty; }
    QString emptyTitle() const;

    // How often the rows' ages are worked out again while the list is on view.
    static constexpr double ageRefreshSeconds = 60;

    // Where the keyboard starts when the panel opens: the list, or the search field while no
    // rows are on view.
    void focusForOpening();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *makeEmptyState();
    QWidget *makeRow(const ClipboardItem &item, bool selected, QWidget *parent);
    ClipboardCard::Callbacks rowCallbacks(const ClipboardItem &item);
    void observeNotifications();
    void showDeletionAlert();
    void showRowsOrEmptyState();
    void refreshAges();

    ListEnvironment m_env;
    // Row view state belongs to the entry's id and outlives the row's widget. Rows are built
    // while the members below are initialised.
    QSet<QUuid> m_expanded;
    ClipboardListState *m_state;
    ToastPresenter *m_toasts;
    ClipboardListActions *m_actions;
    ClipboardToolbar *m_toolbar;
    QStackedLayout *m_stack;
    HistoryRowsView *m_rows;
    // Set by makeEmptyState, which m_empty's initialiser runs.
    QLabel *m_emptySymbol = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptySubtitle = nullptr;
    QWidget *m_empty;
    ToastView *m_toastView;
    // Runs while the list is on view.
    std::unique_ptr<Scheduler::RepeatingTimer> m_ageTimer;
};

} // namespace korvalt
