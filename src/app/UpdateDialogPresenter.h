#pragma once

#include "app/Updater.h"

#include <QPointer>

class QMessageBox;

namespace korvalt {

// Tells the user about updates in a small dialog, in the interface language in force when it is built.
// One dialog at a time: a new message replaces the one still open.
class UpdateDialogPresenter : public UpdatePresenter {
public:
    ~UpdateDialogPresenter() override;

    void showUpdateAvailable(const AppcastItem &release) override;
    void showUpToDate() override;
    void showCheckFailed() override;

private:
    QMessageBox *makeDialog(const QString &titleKey, const QString &text);

    QPointer<QMessageBox> m_dialog;
};

} // namespace korvalt
