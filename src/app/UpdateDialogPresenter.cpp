#include "app/UpdateDialogPresenter.h"

#include "core/AppInfo.h"
#include "theme/LanguageManager.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace korvalt {

UpdateDialogPresenter::~UpdateDialogPresenter()
{
    delete m_dialog;
}

QMessageBox *UpdateDialogPresenter::makeDialog(const QString &titleKey, const QString &text)
{
    delete m_dialog;
    // Held by the window the user asked from (the panel), above it; with none, above every window.
    QWidget *window = QApplication::activeWindow();
    auto *dialog = new QMessageBox(window);
    if (!window)
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPalette(Theme::palette());
    dialog->setIcon(QMessageBox::Information);
    dialog->setWindowTitle(localized(QStringLiteral("app.name")));
    dialog->setText(localized(titleKey));
    dialog->setInformativeText(text);
    m_dialog = dialog;
    return dialog;
}

void UpdateDialogPresenter::showUpdateAvailable(const AppcastItem &release)
{
    QMessageBox *dialog = makeDialog(QStringLiteral("update.available.title"),
        localizedFormat(QStringLiteral("update.available.message"), {release.displayVersion, appVersionString()}));
    if (release.downloadPage.isEmpty()) {
        dialog->addButton(localized(QStringLiteral("ok")), QMessageBox::AcceptRole);
    } else {
        QPushButton *open = dialog->addButton(localized(QStringLiteral("update.openPage")), QMessageBox::AcceptRole);
        dialog->addButton(localized(QStringLiteral("update.later")), QMessageBox::RejectRole);
        dialog->setDefaultButton(open);
        QObject::connect(
            open, &QPushButton::clicked, dialog, [page = release.downloadPage] { QDesktopServices::openUrl(page); });
    }
    dialog->show();
}

void UpdateDialogPresenter::showUpToDate()
{
    QMessageBox *dialog = makeDialog(QStringLiteral("update.upToDate.title"),
        localizedFormat(QStringLiteral("update.upToDate.message"), {appVersionString()}));
    dialog->addButton(localized(QStringLiteral("ok")), QMessageBox::AcceptRole);
    dialog->show();
}

void UpdateDialogPresenter::showCheckFailed()
{
    QMessageBox *dialog
        = makeDialog(QStringLiteral("update.failed.title"), localized(QStringLiteral("update.failed.message")));
    dialog->setIcon(QMessageBox::Warning);
    dialog->addButton(localized(QStringLiteral("ok")), QMessageBox::AcceptRole);
    dialog->show();
}

} // namespace korvalt
