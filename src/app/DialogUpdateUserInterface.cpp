/*
 * Shows update notices and the update question as modal Qt message boxes and passes download links
 * to the desktop. Both dialogs build their box on the stack, run it with exec() and take what they
 * need from it before it goes, so nothing is kept between calls.
 */
#include "app/DialogUpdateUserInterface.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace {
// Null when none of the application's windows is active; the box then has no parent and stands on
// its own.
QWidget *dialogParent()
{
    return QApplication::activeWindow();
}
} // namespace

void DialogUpdateUserInterface::showNotice(const QString &text, const QString &detail)
{
    // Everything goes into the plain-text label: error texts come from outside and must never
    // be read as markup.
    QMessageBox box(QMessageBox::Information, UpdateTexts::windowTitle,
        detail.isEmpty() ? text : text + QStringLiteral("\n\n") + detail, QMessageBox::Ok,
        dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

UpdateAnswer DialogUpdateUserInterface::askAboutUpdate(const UpdateOffer &offer)
{
    QMessageBox box(QMessageBox::Question, UpdateTexts::windowTitle,
        QStringLiteral("A new version of Quillmere is available.\n\n"
                       "Quillmere %1 is available; you have %2.")
            .arg(offer.version, offer.currentVersion),
        QMessageBox::NoButton, dialogParent());
    box.setTextFormat(Qt::PlainText);
    QPushButton *install = box.addButton(UpdateTexts::installButton, QMessageBox::AcceptRole);
    QPushButton *remind = box.addButton(UpdateTexts::remindButton, QMessageBox::RejectRole);
    QPushButton *skip = box.addButton(UpdateTexts::skipButton, QMessageBox::DestructiveRole);
    box.setDefaultButton(install);
    // Escape and the title bar's close button then count as the remind button, which ends in
    // `UpdateChoice::dismiss` below.
    box.setEscapeButton(remind);
    // The box owns the check box, so its state has to be read before the box is destroyed.
    auto *automatic = new QCheckBox(UpdateTexts::automaticCheckBox, &box);
    automatic->setChecked(offer.automaticDownloads);
    box.setCheckBox(automatic);
    box.exec();

    // The check box is read whichever button ended the dialog, so even a dismissed offer carries
    // the user's setting back.
    UpdateAnswer answer;
    answer.automaticDownloads = automatic->isChecked();
    if (box.clickedButton() == install)
        answer.choice = UpdateChoice::install;
    else if (box.clickedButton() == skip)
        answer.choice = UpdateChoice::skip;
    else
        answer.choice = UpdateChoice::dismiss;
    Q_UNUSED(remind);
    return answer;
}

bool DialogUpdateUserInterface::openDownload(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
