/*
 * Checks the modal prompt that asks for a window name: when Save is enabled, which message stands
 * under the name, and what the blocking call returns. A request carries the proposed name and the
 * callbacks the prompt consults, so the tests play the store with lambdas. The blocking calls are
 * answered by a zero timer queued beforehand, which fires once the prompt's event loop runs.
 */
#include "views/window/SaveWindowPrompt.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// A request with no save callback set, which is enough for the tests where Save simply gives the
// name back.
SaveNameRequest request()
{
    SaveNameRequest asked;
    asked.windowID = QUuid::createUuid();
    asked.proposedName = QStringLiteral("Saved Window 2");
    // Compares the name exactly as it receives it. The cases "   " and " Taken " therefore only
    // find a problem because the prompt trims the text before asking.
    asked.problem = [](const QString &name) -> std::optional<QString> {
        if (name.isEmpty())
            return QStringLiteral("Enter a name.");
        if (name == QStringLiteral("Taken"))
            return QStringLiteral("A saved window already uses this name.");
        return std::nullopt;
    };
    return asked;
}

TEST(SaveWindowPrompt, SaveIsOfferedOnlyForAUsableNameAndTheReasonIsShownOtherwise)
{
    SaveWindowPrompt prompt(request());
    EXPECT_EQ(prompt.nameField()->text(), QStringLiteral("Saved Window 2"));
    // The whole proposal is selected, so the first key typed replaces it.
    EXPECT_EQ(prompt.nameField()->selectedText(), QStringLiteral("Saved Window 2"));
    EXPECT_TRUE(prompt.saveButton()->isEnabled());

    struct Case {
        QString typed;
        std::optional<QString> problem;
    };
    const Case cases[] = {
        {QStringLiteral("   "), QStringLiteral("Enter a name.")},
        {QStringLiteral(" Taken "), QStringLiteral("A saved window already uses this name.")},
        {QStringLiteral("<b>Ops</b> & Logs"), std::nullopt},
    };
    for (const Case &c : cases) {
        prompt.nameField()->setText(c.typed);
        EXPECT_EQ(prompt.saveButton()->isEnabled(), !c.problem) << c.typed.toStdString();
        // The prompt is not shown in this test, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the label would appear together with the prompt.
        EXPECT_EQ(prompt.problemLabel()->isVisibleTo(&prompt), c.problem.has_value())
            << c.typed.toStdString();
        EXPECT_EQ(prompt.problemLabel()->text(), c.problem.value_or(QString()))
            << c.typed.toStdString();
    }
    // A rich text label would read markup in a message as formatting.
    EXPECT_EQ(prompt.problemLabel()->textFormat(), Qt::PlainText);
}

TEST(SaveWindowPrompt, AskGivesTheTrimmedNameOnSaveAndNothingOnCancel)
{
    struct Case {
        const char *answer;
        bool save;
        std::optional<QString> expected;
    };
    for (const Case &c :
        {Case{"save", true, QStringLiteral("Nightly")}, Case{"cancel", false, std::nullopt}}) {
        QTimer::singleShot(0, [save = c.save] {
            auto *prompt = qobject_cast<SaveWindowPrompt *>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            prompt->nameField()->setText(QStringLiteral("  Nightly "));
            if (save)
                QTest::mouseClick(prompt->saveButton(), Qt::LeftButton);
            else
                prompt->reject();
        });
        // Saving turns "  Nightly " into "Nightly"; cancelling returns nothing even though the
        // field holds a usable name.
        EXPECT_EQ(SaveWindowPrompt::ask(request()), c.expected) << c.answer;
    }
}

// Save saves; while that fails the prompt stays up with the failure under the name and Save
// still offered, and a name problem comes before the failure.
TEST(SaveWindowPrompt, AFailedSaveKeepsThePromptUpWithTheFailureUnderTheName)
{
    const QString failure = QStringLiteral("Couldn\u2019t save this window.");
    QStringList attempts;
    bool storeWorks = false;
    std::optional<QString> lastFailure;
    SaveNameRequest asked = request();
    // Stands in for the store: it records each name it is given and fails until storeWorks is set,
    // leaving the reason in lastFailure.
    asked.save = [&](const QString &name) {
        attempts.append(name);
        lastFailure = storeWorks ? std::nullopt : std::optional<QString>(failure);
        return storeWorks;
    };
    // Read separately from the result of save, so the failure text stays available while the user
    // edits the name.
    asked.saveError = [&] { return lastFailure; };

    // A value that ask() would not return here, so the final comparison cannot pass by accident.
    std::optional<QString> given = QStringLiteral("not run");
    QTimer::singleShot(0, [&] {
        auto *prompt = qobject_cast<SaveWindowPrompt *>(QApplication::activeModalWidget());
        ASSERT_NE(prompt, nullptr);
        prompt->nameField()->setText(QStringLiteral(" Nightly "));
        QTest::mouseClick(prompt->saveButton(), Qt::LeftButton);
        EXPECT_TRUE(prompt->isVisible());
        EXPECT_TRUE(prompt->problemLabel()->isVisibleTo(prompt));
        EXPECT_EQ(prompt->problemLabel()->text(), failure);
        EXPECT_TRUE(prompt->saveButton()->isEnabled());
        // A name problem replaces the failure text and turns Save off, which the failure alone did
        // not do.
        prompt->nameField()->setText(QStringLiteral("Taken"));
        EXPECT_EQ(prompt->problemLabel()->text(),
            QStringLiteral("A saved window already uses this name."));
        EXPECT_FALSE(prompt->saveButton()->isEnabled());
        // With a usable name again the earlier failure comes back, since no save has succeeded in
        // between.
        prompt->nameField()->setText(QStringLiteral("Nightly"));
        EXPECT_EQ(prompt->problemLabel()->text(), failure);
        // The second click now succeeds and closes the prompt, which lets the blocked ask()
        // return.
        storeWorks = true;
        QTest::mouseClick(prompt->saveButton(), Qt::LeftButton);
    });
    given = SaveWindowPrompt::ask(asked);
    // Both attempts got the trimmed name, and editing the field in between caused no further save.
    EXPECT_EQ(attempts, (QStringList{QStringLiteral("Nightly"), QStringLiteral("Nightly")}));
    EXPECT_EQ(given, std::optional<QString>(QStringLiteral("Nightly")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
