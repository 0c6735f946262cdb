#include "panel/ClipboardListView.h"

#include "core/MainQueue.h"
#include "core/NotificationCenter.h"
#include "history/Store.h"
#include "panel/ClipboardListState.h"
#include "panel/ClipboardToolbar.h"
#include "panel/Divider.h"
#include "panel/HistoryRowsView.h"
#include "panel/ThumbnailLoader.h"
#include "panel/ToastPresenter.h"
#include "panel/ToastView.h"
#include "theme/LanguageManager.h"
#include "theme/Symbols.h"
#include "theme/Theme.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QThread>
#include <QVBoxLayout>

namespace korvalt {
namespace {

constexpr int emptySymbolSize = 40;

QLabel *makeLabel(const QFont &font, const QColor &color)
{
    auto *label = new QLabel;
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

ClipboardListView::ClipboardListView(ListEnvironment environment, ListCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_env(environment)
    , m_state(new ClipboardListState(environment.store, this))
    , m_toasts(new ToastPresenter(environment.scheduler, this))
    , m_actions(new ClipboardListActions(
          environment.store, std::move(callbacks), *m_toasts, environment.pasteboard, environment.scheduler, this))
    , m_toolbar(new ClipboardToolbar)
    , m_stack(new QStackedLayout)
    , m_rows(new HistoryRowsView(m_state->rows(),
          {[this](
               const ClipboardItem &item, bool selected, QWidget *parent) { return makeRow(item, selected, parent); },
              [](QWidget *row, bool selected) { static_cast<ClipboardCard *>(row)->setSelected(selected); },
              [this](QWidget *row, const ClipboardItem &item) {
                  auto *card = static_cast<ClipboardCard *>(row);
                  card->setItem(item);
                  card->setCallbacks(rowCallbacks(item));
              }}))
    , m_empty(makeEmptyState())
    , m_toastView(new ToastView(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolbar);
    column->addWidget(new Divider);
    m_stack->addWidget(m_rows);
    m_stack->addWidget(m_empty);
    column->addLayout(m_stack, 1);
    // Tab from the search field reaches the list too.
    setTabOrder(m_toolbar->searchField(), m_rows);

    connect(m_toolbar, &ClipboardToolbar::searchTextChanged, m_state, &ClipboardListState::setQuery);
    connect(m_toolbar, &ClipboardToolbar::selectedFilterChanged, m_state, &ClipboardListState::setCategory);
    connect(m_toolbar, &ClipboardToolbar::clearRequested, this, [this] { m_env.store.clearUnpinned(); });
    const auto filterChanged = [this] {
        m_toolbar->setSearchText(m_state->query());
        m_toolbar->setSelectedFilter(m_state->category());
        showRowsOrEmptyState();
    };
    connect(m_state, &ClipboardListState::queryChanged, this, filterChanged);
    connect(m_state, &ClipboardListState::categoryChanged, this, filterChanged);
    HistoryFilterModel &shown = m_state->rows();
    connect(&shown, &QAbstractItemModel::rowsInserted, this, &ClipboardListView::showRowsOrEmptyState);
    connect(&shown, &QAbstractItemModel::rowsRemoved, this, &ClipboardListView::showRowsOrEmptyState);
    connect(&shown, &QAbstractItemModel::modelReset, this, &ClipboardListView::showRowsOrEmptyState);

    connect(m_state, &ClipboardListState::selectedIndexChanged, m_rows, &HistoryRowsView::setSelectedIndex);
    connect(m_state, &ClipboardListState::scrollRequested, m_rows, &HistoryRowsView::scrollToEntry);
    connect(m_rows, &HistoryRowsView::keyPressed, m_state, &ClipboardListState::handleKey);
    // Typing in the list searches; Return in the search field pastes, the down arrow goes back.
    connect(m_rows, &HistoryRowsView::textTyped, this, [this](const QString &text) {
        QLineEdit *search = m_toolbar->searchField();
        search->setFocus(Qt::OtherFocusReason);
        search->insert(text);
    });
    connect(m_toolbar, &ClipboardToolbar::searchSubmitted, this,
        [this] { m_state->handleKey(ClipboardListState::Key::enter); });
    connect(m_toolbar, &ClipboardToolbar::listFocusRequested, this, [this] {
        if (m_stack->currentWidget() == m_rows)
            m_rows->setFocus(Qt::OtherFocusReason);
    });
    connect(m_state, &ClipboardListState::pasteRequested, m_actions, &ClipboardListActions::pasteWithAuth);
    connect(m_state, &ClipboardListState::copyRequested, m_actions, &ClipboardListActions::copyWithAuth);
    connect(m_state, &ClipboardListState::deleteRequested, m_actions, &ClipboardListActions::requestDeletion);
    connect(m_actions, &ClipboardListActions::deletionRequested, this, &ClipboardListView::showDeletionAlert);
    connect(m_toasts, &ToastPresenter::toastChanged, m_toastView, &ToastView::setToast);

    observeNotifications();
    showRowsOrEmptyState();
}

ClipboardListView::~ClipboardListView() = default;

QWidget *ClipboardListView::makeEmptyState()
{
    auto *empty = new QWidget;
    auto *column = new QVBoxLayout(empty);
    column->setSpacing(16);
    column->addStretch(1);
    m_emptySymbol = makeLabel(Theme::bodyFont(), Theme::tertiaryTextColor());
    column->addWidget(m_emptySymbol);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_emptyTitle = makeLabel(Theme::sectionTitleFont(), Theme::secondaryTextColor());
    m_emptySubtitle = makeLabel(Theme::captionFont(), Theme::tertiaryTextColor());
    texts->addWidget(m_emptyTitle);
    texts->addWidget(m_emptySubtitle);
    column->addLayout(texts);
    column->addStretch(1);
    return empty;
}

QWidget *ClipboardListView::makeRow(const ClipboardItem &item, bool selected, QWidget *parent)
{
    const ClipboardCard::Services services {
        &m_env.scheduler, m_env.sharePicker, m_env.fileIcons, &ThumbnailLoader::shared()};
    auto *card = new ClipboardCard(item, selected, rowCallbacks(item), services, parent);
    card->setExpanded(m_expanded.contains(item.id));
    connect(card, &ClipboardCard::expandedChanged, this, [this, id = item.id](bool expanded) {
        if (expanded)
            m_expanded.insert(id);
        else
            m_expanded.remove(id);
    });
    return card;
}

ClipboardCard::Callbacks ClipboardListView::rowCallbacks(const ClipboardItem &item)
{
    // Each callback works on the entry as the row was given it.
    ClipboardCard::Callbacks callbacks;
    callbacks.onPaste = [this, item] { m_actions->pasteWithAuth(item); };
    callbacks.onCopy = [this, item] { m_actions->copyWithAuth(item); };
    callbacks.onDelete = [this, item] { m_actions->requestDeletion(item); };
    callbacks.onPin = [this, item] { m_env.store.togglePin(item); };
    callbacks.onLock = [this, item] { m_actions->toggleLockWithAuth(item); };
    callbacks.onShareItems = [item] { return ClipboardListActions::shareItems(item); };
    callbacks.onTransform
        = [this](TextTransform transform, const QString &text) { m_actions->applyTransform(transform, text); };
    return callbacks;
}

void ClipboardListView::focusForOpening()
{
    QWidget *start = m_stack->currentWidget() == m_rows ? static_cast<QWidget *>(m_rows) : m_toolbar->searchField();
    start->setFocus(Qt::ActiveWindowFocusReason);
}

QString ClipboardListView::emptyTitle() const
{
    return m_emptyTitle->text();
}

void ClipboardListView::showRowsOrEmptyState()
{
    if (m_state->rows().rowCount() > 0) {
        m_stack->setCurrentWidget(m_rows);
        return;
    }
    const EmptyState empty = emptyStateFor(m_state->query());
    m_emptySymbol->setPixmap(
        symbolPixmap(empty.symbol, Theme::tertiaryTextColor(), emptySymbolSize, devicePixelRatioF()));
    m_emptyTitle->setText(localized(empty.titleKey));
    m_emptySubtitle->setText(localized(empty.subtitleKey));
    m_stack->setCurrentWidget(m_empty);
}

void ClipboardListView::observeNotifications()
{
    const auto toastOn = [this](const QString &name, const ToastSpec &spec) {
        NotificationCenter::defaultCenter().addObserver(
            name,
            [guard = QPointer(this), spec](const QVariantMap &) {
                const auto show = [guard, spec] {
                    if (guard)
                        guard->m_toasts->show(spec);
                };
                // Posters are on the main thread; one that is not must not touch the view.
                if (QThread::currentThread() == QCoreApplication::instance()->thread())
                    show();
                else
                    runOnMain(show);
            },
            NotificationCenter::Delivery::postingThread, this);
    };
    toastOn(Notifications::historyCleaned, Toasts::historyCleared);
    toastOn(Notifications::autoPasteFailed, Toasts::autoPasteFailed);
    toastOn(Notifications::encryptionFailed, Toasts::encryptionFailed);
    toastOn(Notifications::historySaveFailed, Toasts::historySaveFailed);
}

void ClipboardListView::showDeletionAlert()
{
    auto *alert = new QMessageBox(this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowFlag(Qt::WindowStaysOnTopHint);
    alert->setPalette(Theme::palette());
    alert->setIcon(QMessageBox::Warning);
    alert->setText(localized(QStringLiteral("alert.deleteItem.title")));
    QPushButton *deleteButton = alert->addButton(localized(QStringLiteral("delete")), QMessageBox::DestructiveRole);
    alert->addButton(localized(QStringLiteral("cancel")), QMessageBox::RejectRole);
    alert->setObjectName(QStringLiteral("deletionAlert"));
    connect(alert, &QMessageBox::finished, this,
        [this, alert, deleteButton] { m_actions->answerDeletion(alert->clickedButton() == deleteButton); });
    alert->open();
}

void ClipboardListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_toastView->place();
}

void ClipboardListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Rows built at an earlier opening still say how old their entries were then.
    refreshAges();
    m_ageTimer = m_env.scheduler.runEvery(ageRefreshSeconds, [this] { refreshAges(); });
}

void ClipboardListView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ageTimer.reset();
}

void ClipboardListView::refreshAges()
{
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        if (QWidget *widget = m_rows->rowWidget(row))
            static_cast<ClipboardCard *>(widget)->refreshAge();
    }
}

void ClipboardListView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::panelBackgroundColor());
}

} // namespace korvalt
