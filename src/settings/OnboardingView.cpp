#include "settings/OnboardingView.h"
#include "settings/Labels.h"

#include "settings/PermissionRow.h"
#include "settings/SettingsHost.h"
#include "settings/ShortcutBadge.h"
#include "theme/EasedFlag.h"
#include "theme/LanguageManager.h"
#include "theme/Symbols.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVariantAnimation>

namespace korvalt {
namespace {

constexpr int dotSize = 8;
constexpr int dotSpacing = 6;

QColor accent(const QWidget *widget)
{
    return widget->palette().color(QPalette::Highlight);
}

QLabel *text(const QString &content, double scale, QFont::Weight weight = QFont::Normal, bool secondary = false)
{
    auto *label = new QLabel(content);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    label->setFont(font);
    label->setWordWrap(true);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPushButton *plainButton(const QString &title, const char *name)
{
    auto *button = new QPushButton(title);
    button->setObjectName(QString::fromLatin1(name));
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setForegroundRole(QPalette::PlaceholderText);
    return button;
}

QVBoxLayout *pageLayout(QWidget *page, int spacing)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// One dot per page, the current one in the accent colour; the colour moves over 0.2 s.
class OnboardingView::PageDots : public QWidget {
public:
    explicit PageDots(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(totalSteps * dotSize + (totalSteps - 1) * dotSpacing, dotSize);
        m_animation.setDuration(200);
        m_animation.setEasingCurve(QEasingCurve::OutQuad);
        connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_position = value.toDouble();
            update();
        });
    }

    void setStep(int step)
    {
        m_animation.stop();
        if (!isVisible()) {
            m_position = step;
            return;
        }
        m_animation.setStartValue(m_position);
        m_animation.setEndValue(double(step));
        m_animation.start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor idle = palette().color(QPalette::PlaceholderText);
        idle.setAlphaF(0.3F);
        for (int index = 0; index < totalSteps; ++index) {
            const double current = std::max(0.0, 1.0 - std::abs(m_position - index));
            painter.setBrush(blend(idle, accent(this), current));
            painter.drawEllipse(QRectF(index * (dotSize + dotSpacing), 0, dotSize, dotSize));
        }
    }

private:
    QVariantAnimation m_animation;
    double m_position = 0;
};

OnboardingView::OnboardingView(SettingsHost &host, std::function<void()> onComplete, QWidget *parent)
    : QWidget(parent)
    , m_host(host)
    , m_onComplete(std::move(onComplete))
    , m_accessibilityGranted(host.isAccessibilityTrusted(false))
    , m_pageArea(new QVBoxLayout)
    , m_dots(new PageDots(this))
    , m_back(plainButton(localized(QStringLiteral("onboarding.button.back")), "back"))
    , m_skip(plainButton(localized(QStringLiteral("onboarding.button.skip")), "skip"))
    , m_next(new QPushButton(localized(QStringLiteral("onboarding.button.next"))))
    , m_getStarted(new QPushButton(localized(QStringLiteral("onboarding.button.getStarted"))))
{
    setFixedSize(560, 460);
    m_next->setObjectName(QStringLiteral("next"));
    m_next->setDefault(true);
    m_getStarted->setObjectName(QStringLiteral("getStarted"));
    m_getStarted->setDefault(true);
    m_getStarted->setMinimumHeight(32);
    connect(m_back, &QPushButton::clicked, this, [this] { setStep(m_step - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { setStep(m_step + 1); });
    connect(m_skip, &QPushButton::clicked, this, [this] { m_onComplete(); });
    connect(m_getStarted, &QPushButton::clicked, this, [this] { m_onComplete(); });
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] { defaultButton()->click(); });
    }
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refreshAccessibility();
    });

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(24, 16, 24, 16);
    footer->addWidget(m_dots);
    footer->addStretch();
    for (QPushButton *button : {m_back, m_skip, m_next, m_getStarted})
        footer->addWidget(button);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(m_pageArea, 1);
    layout->addWidget(divider);
    layout->addLayout(footer);
    showPage();
}

void OnboardingView::setStep(int step)
{
    m_step = std::clamp(step, 0, totalSteps - 1);
    showPage();
}

void OnboardingView::refreshAccessibility()
{
    const bool granted = m_host.isAccessibilityTrusted(false);
    if (granted == m_accessibilityGranted)
        return;
    m_accessibilityGranted = granted;
    showPage();
}

QPushButton *OnboardingView::defaultButton() const
{
    return m_step < totalSteps - 1 ? m_next : m_getStarted;
}

void OnboardingView::showPage()
{
    // Nothing on a page changes the page, so the old one can go at once.
    delete m_page;
    m_page = m_step == 0 ? makeWelcomePage() : m_step == 1 ? makePermissionsPage() : makeShortcutPage();
    m_pageArea->addWidget(m_page);
    m_dots->setStep(m_step);
    m_back->setVisible(m_step >= 1);
    m_skip->setVisible(m_step < totalSteps - 1);
    m_next->setVisible(m_step < totalSteps - 1);
    m_getStarted->setVisible(m_step == totalSteps - 1);
}

QWidget *OnboardingView::makeWelcomePage() const
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("welcomePage"));
    QVBoxLayout *layout = pageLayout(page, 24);
    layout->addStretch();
    layout->addWidget(symbolLabel("scissors", accent(this), 72), 0, Qt::AlignHCenter);
    QLabel *title = text(localized(QStringLiteral("onboarding.welcome.title")), 2.1, QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel *tagline = text(localized(QStringLiteral("onboarding.welcome.tagline")), 1.4, QFont::Normal, true);
    tagline->setAlignment(Qt::AlignCenter);
    // At most 420 wide: the page is 496 wide inside its margins.
    tagline->setContentsMargins(38, 0, 38, 0);
    layout->addWidget(tagline);
    layout->addStretch();
    return page;
}

QWidget *OnboardingView::makePermissionsPage() const
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("permissionsPage"));
    QVBoxLayout *layout = pageLayout(page, 20);
    layout->addWidget(text(localized(QStringLiteral("onboarding.permissions.title")), 1.6, QFont::DemiBold));
    // Input Monitoring serves only the cut shortcut, which needs a desktop that can hold keys back.
    const bool withInputMonitoring = m_host.canHoldBackKeys();
    layout->addWidget(text(localized(withInputMonitoring ? QStringLiteral("onboarding.permissions.subtitle")
                                                         : QStringLiteral("onboarding.permissions.subtitle.one")),
        1.0, QFont::Normal, true));

    auto *rows = new QVBoxLayout;
    rows->setSpacing(12);
    SettingsHost &host = m_host;
    auto *accessibility = new PermissionRow({"hand.raised", localized(QStringLiteral("onboarding.accessibility.title")),
        localized(QStringLiteral("onboarding.accessibility.desc")), m_accessibilityGranted, true,
        [&host] { host.isAccessibilityTrusted(true); }});
    accessibility->setObjectName(QStringLiteral("accessibilityRow"));
    rows->addWidget(accessibility);
    if (!withInputMonitoring) {
        layout->addLayout(rows);
        layout->addStretch();
        return page;
    }
    std::function<void()> openKeyboardSettings;
    if (host.hasKeyboardSettings())
        openKeyboardSettings = [&host] { host.openKeyboardSettings(); };
    auto *inputMonitoring
        = new PermissionRow({"keyboard", localized(QStringLiteral("onboarding.inputMonitoring.title")),
            localized(QStringLiteral("onboarding.inputMonitoring.desc")), false, false, openKeyboardSettings});
    inputMonitoring->setObjectName(QStringLiteral("inputMonitoringRow"));
    rows->addWidget(inputMonitoring);
    QLabel *hint
        = text(localized(QStringLiteral("permission.inputMonitoring.settingsHint")), 0.85, QFont::Normal, true);
    hint->setContentsMargins(14, 0, 14, 0);
    rows->addWidget(hint);
    layout->addLayout(rows);
    layout->addStretch();
    return page;
}

QWidget *OnboardingView::makeShortcutPage() const
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("shortcutPage"));
    QVBoxLayout *layout = pageLayout(page, 20);
    layout->addStretch();
    layout->addWidget(symbolLabel("checkmark.seal.fill", QColor::fromRgbF(0.2F, 0.7F, 0.35F), 56), 0, Qt::AlignHCenter);
    QLabel *title = text(localized(QStringLiteral("onboarding.shortcut.title")), 1.6, QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel *subtitle = text(localized(QStringLiteral("onboarding.shortcut.subtitle")), 1.0, QFont::Normal, true);
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(subtitle);
    // The panel's own shortcut, as it is set now.
    auto *badge = new ShortcutBadge(m_host.shortcut().desktopDisplayString());
    badge->setObjectName(QStringLiteral("shortcutBadge"));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    // The tip leads to the cut shortcut, offered only where it can act.
    if (m_host.canHoldBackKeys()) {
        layout->addSpacing(8);
        QLabel *hint = text(localized(QStringLiteral("onboarding.shortcut.finderHint")), 1.0, QFont::Normal, true);
        hint->setObjectName(QStringLiteral("finderHint"));
        hint->setAlignment(Qt::AlignCenter);
        // At most 440 wide: the page is 496 wide inside its margins.
        hint->setContentsMargins(28, 0, 28, 0);
        layout->addWidget(hint);
    }
    layout->addStretch();
    return page;
}

} // namespace korvalt
