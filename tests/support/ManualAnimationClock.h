#pragma once

#include <QAbstractAnimation>
#include <QCoreApplication>

namespace korvalt::test {

// Drives Qt's animations (property and variant animations) by a clock that moves only when the
// test says so. While it lives it replaces the toolkit's frame timer for the whole process.
class ManualAnimationClock final : public QAnimationDriver {
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    ManualAnimationClock(const ManualAnimationClock &) = delete;
    ManualAnimationClock &operator=(const ManualAnimationClock &) = delete;

    // The animation system counts from the moment it starts the driver.
    qint64 elapsed() const override { return m_elapsedMs; }
    // No frames of its own: only advanceBy() moves the animations.
    void advance() override { }

    // Moves every running animation on by the time, as one frame.
    void advanceBy(int ms)
    {
        // Animations started since the last frame join the timers through two queued calls.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        m_elapsedMs += ms;
        advanceAnimation();
        QCoreApplication::processEvents();
    }

protected:
    void start() override
    {
        m_elapsedMs = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_elapsedMs = 0;
};

} // namespace korvalt::test
