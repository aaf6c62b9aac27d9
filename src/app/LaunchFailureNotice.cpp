/*
 * Builds the channels through which a failed launch is reported, and turns the outcome of claiming
 * the store into an exit status or leave to go on.
 */
#include "app/LaunchFailureNotice.h"

#include "shell/SingleInstanceGuard.h"

#include <QGuiApplication>
#include <QMessageBox>

#include <cstdio>

LaunchFailureNotice LaunchFailureNotice::forThisProcess()
{
    LaunchFailureNotice notice;
    notice.writeError = [](const QString &message) {
        std::fprintf(stderr, "quillmere: %s\n", qPrintable(message));
    };
    // Before a QGuiApplication exists the platform name is empty, which would pass this test and
    // install the message box.
    const QString platform = QGuiApplication::platformName();
    if (platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal")) {
        notice.showMessage = [](const QString &title, const QString &message) {
            QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::Ok);
            box.setTextFormat(Qt::PlainText);
            box.exec();
        };
    }
    return notice;
}

void LaunchFailureNotice::report(const QString &message) const
{
    if (writeError)
        writeError(message);
    if (showMessage)
        showMessage(title, message);
}

std::optional<int> claimStoreOrExit(SingleInstanceGuard &guard, const LaunchFailureNotice &notice)
{
    const auto claim = guard.claim();
    if (!claim) {
        notice.report(claim.error().message);
        return 1;
    }
    // Handing over counts as success: this process ends with status 0, whereas the failed claim
    // above gives 1.
    if (*claim == SingleInstanceGuard::Outcome::handedOver)
        return 0;
    return std::nullopt;
}
