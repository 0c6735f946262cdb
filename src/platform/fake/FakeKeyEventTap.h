#pragma once

#include "platform/KeyEventTap.h"

#include <vector>

namespace korvalt::platform {

class FakeKeyEventTapFactory;

class FakeKeyEventTap : public KeyEventTap {
public:
    FakeKeyEventTap(FakeKeyEventTapFactory &factory, Callback callback);
    ~FakeKeyEventTap() override;

    bool attachToMainLoop() override;
    void detachFromMainLoop() override;
    void setEnabled(bool enabled) override;

    bool isAttached() const { return m_attached; }
    bool isEnabled() const { return m_enabled; }
    TapVerdict call(const TapEvent &event) { return m_callback(event); }

private:
    FakeKeyEventTapFactory &m_factory;
    Callback m_callback;
    bool m_attached = false;
    bool m_enabled = false;
};

// Scripts the key-down stream: installed taps receive what a test types, in order, and the
// system's notices of a tap disabled for a timeout or by user input.
class FakeKeyEventTapFactory : public KeyEventTapFactory {
public:
    std::unique_ptr<KeyEventTap> createKeyDownTap(KeyEventTap::Callback callback) override;
    bool tapsCanSwallow() const override { return swallowing; }

    bool failCreation = false;
    bool failSource = false;
    bool swallowing = true; // false plays a platform whose taps only observe

    // Runs the event through every tap that would see it (attached and enabled), in order;
    // answers swallow when one swallowed it (later taps then do not see it).
    TapVerdict deliver(const TapEvent &event);
    TapVerdict keyDown(std::uint16_t keyCode, std::uint64_t flags, std::int64_t autoRepeat = 0);
    // The system disables every enabled tap and tells each one why.
    void disableByTimeout();
    void disableByUserInput();

    const std::vector<FakeKeyEventTap *> &taps() const { return m_taps; }
    std::size_t activeTapCount() const;

private:
    friend class FakeKeyEventTap;
    void disableAll(TapEvent::Type reason);

    std::vector<FakeKeyEventTap *> m_taps;
};

} // namespace korvalt::platform
