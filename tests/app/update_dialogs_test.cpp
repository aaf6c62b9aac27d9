/*
 * Runs the update dialogs for real and answers them from inside their own modal loop.
 * answerNextDialog() queues a click before the dialog opens; the dialog call then blocks until
 * that click closes the box and its answer comes back. The shown text is copied out through a
 * pointer so that it can be checked after the box is gone.
 */
#include "app/DialogUpdateUserInterface.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the next modal message box as a user would: ticks the box if asked, clicks `button`.
void answerNextDialog(const QString &button, bool tickAutomatic, QString *shownText = nullptr)
{
    // Must be queued before the dialog call, which does not return until the box is answered. The
    // lambda copies its captures because this function has returned by the time it runs, and
    // shownText has to outlive the dialog.
    QTimer::singleShot(0, qApp, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        if (shownText)
            *shownText = box->text();
        if (tickAutomatic) {
            ASSERT_NE(box->checkBox(), nullptr);
            // Toggles rather than sets, so the flag in the answer must differ from the state the
            // box started with.
            box->checkBox()->setChecked(!box->checkBox()->isChecked());
        }
        for (QAbstractButton *candidate : box->buttons()) {
            // Ampersands are dropped on both sides, so a mnemonic in the label does not hide the
            // button.
            if (QString(candidate->text()).remove('&') == QString(button).remove('&')) {
                candidate->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << button.toStdString();
        // Closes the box even without a match; otherwise the modal loop would keep the test
        // waiting for ever.
        box->reject();
    });
}

TEST(DialogUpdateUserInterface, EachButtonGivesItsChoiceAndTheBoxItsFlag)
{
    struct Case {
        QString button;
        bool tick;
        UpdateChoice choice;
        bool automatic;
    };
    // The box starts unticked: the remind row toggles it and expects true, while the other two
    // leave it alone and expect false.
    const Case cases[] = {
        {UpdateTexts::installButton, false, UpdateChoice::install, false},
        {UpdateTexts::remindButton, true, UpdateChoice::dismiss, true},
        {UpdateTexts::skipButton, false, UpdateChoice::skip, false},
    };
    DialogUpdateUserInterface dialogs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        QString text;
        answerNextDialog(c.button, c.tick, &text);
        const UpdateAnswer answer = dialogs.askAboutUpdate({QStringLiteral("1.2.0"),
            QStringLiteral("1.0.0"), QUrl("https://example.org/"), false});
        EXPECT_EQ(answer.choice, c.choice);
        EXPECT_EQ(answer.automaticDownloads, c.automatic);
        EXPECT_TRUE(text.contains(QStringLiteral("Quillmere 1.2.0 is available; you have 1.0.0.")));
    }
}

TEST(DialogUpdateUserInterface, NoticesShowOutsideTextAsPlainText)
{
    DialogUpdateUserInterface dialogs;
    QString text;
    answerNextDialog(QStringLiteral("OK"), false, &text);
    dialogs.showNotice(QStringLiteral("Quillmere couldn't check for updates."),
        QStringLiteral("<b>Host</b> not found"));
    // The tags appear literally, so outside text cannot format the notice, and a blank line
    // separates message from detail.
    EXPECT_EQ(
        text, QStringLiteral("Quillmere couldn't check for updates.\n\n<b>Host</b> not found"));
}

} // namespace
