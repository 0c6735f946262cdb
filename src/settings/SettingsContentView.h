#pragma once

#include <QScrollArea>

namespace korvalt {

class SettingsHost;
class SettingsViewModel;

// The panel's settings screen: a scroll view of the nine section cards. Built each time the panel
// switches to it; staged values are reloaded from the application each time it comes into view
// (also when the panel opens again on it), and while it is shown every change of a staged value is
// applied at once (or rolled back with an alert).
class SettingsContentView : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsContentView(SettingsViewModel &viewModel, QWidget *parent = nullptr);
    ~SettingsContentView() override;

    bool isShowingAlert() const { return m_showAlert; }
    bool accessibilityGranted() const { return m_accessibilityGranted; }
    // Runs the trust test again (each time the application becomes active).
    void refreshAccessibility();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *themeSection();
    QWidget *languageSection();
    QWidget *shortcutSection();
    QWidget *cutSection();
    QWidget *permissionsSection(bool withInputMonitoring);
    QWidget *privacySection();
    QWidget *syncSection();
    QWidget *autoCleanSection();
    QWidget *aboutSection();
    QWidget *shortcutRow(bool panelShortcut);
    QWidget *accessibilityRow();
    void showShortcutAlert();

    SettingsViewModel &m_viewModel;
    SettingsHost &m_host;
    bool m_showAlert = false;
    bool m_accessibilityGranted;
    QWidget *m_accessibilityRow = nullptr;
};

} // namespace korvalt
