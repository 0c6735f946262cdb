#pragma once

#include <QScrollArea>

namespace korvalt {

class SettingsViewModel;

// The panel's settings screen: a scroll view of the nine section cards. Built each time the panel
// switches to it; staged values are reloaded from the application when it comes into view.
class SettingsContentView : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsContentView(SettingsViewModel &viewModel, QWidget *parent = nullptr);
    ~SettingsContentView() override;

private:
    SettingsViewModel &m_viewModel;
};

} // namespace korvalt
