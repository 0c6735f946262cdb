#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace korvalt {

class Scheduler;

// The toasts the list shows: the key of the text and how long it stays.
struct ToastSpec {
    const char *key;
    double seconds;
};

namespace Toasts {
inline constexpr ToastSpec copied {"message.copied", 1.5};
inline constexpr ToastSpec pasted {"message.pasted", 1.2};
inline constexpr ToastSpec itemRemoved {"message.itemRemoved", 1.5};
inline constexpr ToastSpec itemLocked {"message.itemLocked", 1.5};
inline constexpr ToastSpec itemUnlocked {"message.itemUnlocked", 1.5};
inline constexpr ToastSpec transformApplied {"transform.applied", 1.5};
inline constexpr ToastSpec transformFailed {"transform.failed", 2.0};
inline constexpr ToastSpec authCancelled {"auth.cancelled", 1.5};
inline constexpr ToastSpec authUnavailable {"auth.unavailable", 2.5};
inline constexpr ToastSpec authFailed {"auth.failed", 2.0};
inline constexpr ToastSpec historyCleared {"message.historyCleared", 1.5};
inline constexpr ToastSpec autoPasteFailed {"permission.accessibility.title", 2.0};
inline constexpr ToastSpec encryptionFailed {"error.encryption.failed", 2.5};
inline constexpr ToastSpec historySaveFailed {"error.save.failed", 2.5};
} // namespace Toasts

// The short message over the history list. Each showing replaces the one on view and schedules
// its own hide; a hide clears whatever is on view when it runs, so an earlier toast's hide can
// take a later toast away before that one's time is up. Nothing cancels or matches hides.
class ToastPresenter : public QObject {
    Q_OBJECT
public:
    static constexpr int animationMs = 250;

    explicit ToastPresenter(Scheduler &scheduler, QObject *parent = nullptr);

    // Looks the text up under the key and hides it after the given number of seconds.
    void showToast(const QString &key, double seconds);
    void show(const ToastSpec &spec);
    const std::optional<QString> &toast() const { return m_toast; }

signals:
    void toastChanged(const std::optional<QString> &toast);

private:
    void setToast(std::optional<QString> toast);

    Scheduler &m_scheduler;
    std::optional<QString> m_toast;
};

} // namespace korvalt
