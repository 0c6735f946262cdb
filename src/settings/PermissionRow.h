#pragma once

#include "theme/Symbols.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace korvalt {

// One permission of the onboarding: its symbol, title and description, and either a "granted"
// label (only where the row may show one) or a button that runs the row's action.
class PermissionRow : public QWidget {
    Q_OBJECT
public:
    struct Content {
        Symbol icon;
        QString title; // already localised
        QString description; // already localised
        bool isGranted = false;
        bool showsGrantedBadge = false;
        // None: the desktop offers nothing to grant it with, and the row shows no button.
        std::function<void()> action;
    };

    explicit PermissionRow(const Content &content, QWidget *parent = nullptr);

    bool showsGrantedLabel() const;
    // The grant button, when the row shows one.
    QPushButton *grantButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace korvalt
