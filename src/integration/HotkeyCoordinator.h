#pragma once

#include "integration/GlobalCutInterceptor.h"
#include "integration/HotKey.h"
#include "integration/Shortcut.h"

#include <QObject>

#include <functional>
#include <memory>

namespace korvalt {

// Wires the panel shortcut to the one system-wide hot key and the cut shortcut to the cut
// interceptor. Main thread only.
class HotkeyCoordinator : public QObject {
    Q_OBJECT
public:
    HotkeyCoordinator(platform::HotKeyRegistrar &registrar, CutInterceptorServices cutServices,
        std::function<void()> onToggle, QObject *parent = nullptr);
    ~HotkeyCoordinator() override;

    // Drops the registered hot key, then registers the shortcut; false leaves no hot key registered.
    bool registerToggle(const Shortcut &shortcut);
    // Drops the registered hot key, freeing its combination.
    void unregisterToggle();
    // Reconfigures the interceptor (creating it when enabled and there is none), then starts or stops it.
    void configureCut(const Shortcut &shortcut, bool enabled);
    // The hot key's handler: runs the toggle in a later turn of the main loop.
    void fireToggle();

    const GlobalHotkeyManager &manager() const { return m_manager; }
    GlobalCutInterceptor *cutInterceptor() const { return m_cutInterceptor.get(); }
    void setCutInterceptor(std::unique_ptr<GlobalCutInterceptor> interceptor);

private:
    platform::HotKeyRegistrar &m_registrar;
    CutInterceptorServices m_cutServices;
    GlobalHotkeyManager m_manager;
    std::unique_ptr<GlobalCutInterceptor> m_cutInterceptor;
    std::function<void()> m_onToggle;
};

} // namespace korvalt
