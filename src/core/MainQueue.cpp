#include "core/MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <cmath>

namespace korvalt {

void runOnMain(std::function<void()> closure)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(closure), Qt::QueuedConnection);
}

void runOnMainAfter(double seconds, std::function<void()> closure)
{
    const int milliseconds = std::max(0, static_cast<int>(std::lround(seconds * 1000.0)));
    // Hop to the main thread first so the timer belongs to its event loop whatever the caller's thread.
    runOnMain([milliseconds, closure = std::move(closure)]() mutable {
        QTimer::singleShot(milliseconds, Qt::PreciseTimer, QCoreApplication::instance(), std::move(closure));
    });
}

} // namespace korvalt
