#include "panel/ToastPresenter.h"

#include "core/Scheduler.h"
#include "theme/LanguageManager.h"

namespace korvalt {

ToastPresenter::ToastPresenter(Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
{
}

void ToastPresenter::showToast(const QString &key, double seconds)
{
    setToast(localized(key));
    m_scheduler.runAfter(seconds, [guard = QPointer(this)] {
        if (guard)
            guard->setToast(std::nullopt);
    });
}

void ToastPresenter::show(const ToastSpec &spec)
{
    showToast(QString::fromLatin1(spec.key), spec.seconds);
}

void ToastPresenter::setToast(std::optional<QString> toast)
{
    if (m_toast == toast)
        return;
    m_toast = std::move(toast);
    emit toastChanged(m_toast);
}

} // namespace korvalt
