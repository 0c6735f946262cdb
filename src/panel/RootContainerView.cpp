#include "panel/RootContainerView.h"

#include "history/Store.h"
#include "panel/Divider.h"
#include "panel/HeaderView.h"
#include "theme/LanguageManager.h"
#include "theme/Theme.h"
#include "theme/ThemeManager.h"

#include <QPainter>
#include <QVBoxLayout>

namespace korvalt {
namespace {

// An empty screen in the panel's background, for a screen that is not there.
class BlankScreen : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Theme::panelBackgroundColor()); }
};

// Draws the outgoing screen shrinking to 0.98 and fading while the incoming one grows from
// 0.98 and fades in, over the screens' place.
class ScreenTransition : public QWidget {
public:
    ScreenTransition(QPixmap outgoing, QPixmap incoming, QWidget *parent)
        : QWidget(parent)
        , m_outgoing(std::move(outgoing))
        , m_incoming(std::move(incoming))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setProgress(double progress)
    {
        m_progress = progress;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(rect(), Theme::panelBackgroundColor());
        draw(painter, m_outgoing, 1 - 0.02 * m_progress, 1 - m_progress);
        draw(painter, m_incoming, 0.98 + 0.02 * m_progress, m_progress);
    }

private:
    void draw(QPainter &painter, const QPixmap &pixmap, double scale, double opacity) const
    {
        const QSizeF size = QSizeF(rect().size()) * scale;
        const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.setOpacity(opacity);
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    }

    QPixmap m_outgoing;
    QPixmap m_incoming;
    double m_progress = 0;
};

} // namespace

RootContainerView::RootContainerView(ListEnvironment environment, PanelHost host, QWidget *parent)
    : QWidget(parent)
    , m_env(environment)
    , m_host(std::move(host))
    , m_identity(currentIdentity())
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_transition.setDuration(transitionMs);
    m_transition.setEasingCurve(QEasingCurve::InOutQuad);
    m_transition.setStartValue(0.0);
    m_transition.setEndValue(1.0);
    connect(&m_transition, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (auto *layer = static_cast<ScreenTransition *>(m_transitionLayer))
            layer->setProgress(value.toDouble());
    });
    connect(&m_transition, &QVariantAnimation::finished, this, [this] {
        delete m_transitionLayer;
        m_transitionLayer = nullptr;
    });
    connect(&ThemeManager::shared(), &ThemeManager::currentThemeChanged, this,
        &RootContainerView::rebuildIfIdentityChanged);
    connect(&LanguageManager::shared(), &LanguageManager::currentLanguageChanged, this,
        &RootContainerView::rebuildIfIdentityChanged);
    build();
}

QString RootContainerView::currentIdentity()
{
    return rawValue(ThemeManager::shared().currentTheme()) + QLatin1Char('-')
        + rawValue(LanguageManager::shared().currentLanguage());
}

void RootContainerView::rebuildIfIdentityChanged()
{
    const QString identity = currentIdentity();
    if (identity == m_identity)
        return;
    m_identity = identity;
    build();
}

void RootContainerView::build()
{
    m_transition.stop();
    delete m_transitionLayer;
    m_transitionLayer = nullptr;
    delete m_header;
    delete m_divider;
    delete m_screen;
    m_header = new HeaderView(m_currentView);
    connect(m_header, &HeaderView::navigate, this, &RootContainerView::navigate);
    m_divider = new Divider;
    m_screen = makeScreen();
    m_column->addWidget(m_header);
    m_column->addWidget(m_divider);
    m_column->addWidget(m_screen, 1);
    update();
}

QWidget *RootContainerView::makeScreen()
{
    if (m_currentView == ViewState::clipboard) {
        m_list = new ClipboardListView(m_env, listCallbacks());
        return m_list;
    }
    QWidget *settings = m_host.makeSettingsScreen ? m_host.makeSettingsScreen() : nullptr;
    return settings ? settings : new BlankScreen;
}

ListCallbacks RootContainerView::listCallbacks() const
{
    ListCallbacks callbacks;
    callbacks.onPasteAndClose = m_host.paste;
    callbacks.onLock = [store = QPointer(&m_env.store)](const ClipboardItem &item) {
        if (store)
            store->setLocked(item, true);
    };
    callbacks.onUnlock = m_host.keepUnlocked;
    callbacks.onRequestUnlock = m_host.requestUnlock;
    return callbacks;
}

void RootContainerView::navigate(ViewState target)
{
    if (target == m_currentView)
        return;
    const QPixmap outgoing = m_screen->grab();
    m_currentView = target;
    build();
    animateScreenChange(outgoing);
}

void RootContainerView::focusForOpening()
{
    if (m_list)
        m_list->focusForOpening();
}

void RootContainerView::animateScreenChange(const QPixmap &outgoing)
{
    if (!isVisible())
        return;
    m_column->activate();
    auto *layer = new ScreenTransition(outgoing, m_screen->grab(), this);
    layer->setGeometry(m_screen->geometry());
    layer->show();
    layer->raise();
    m_transitionLayer = layer;
    m_transition.start();
}

void RootContainerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_transitionLayer)
        m_transitionLayer->setGeometry(m_screen->geometry());
}

void RootContainerView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::panelBackgroundColor());
}

} // namespace korvalt
