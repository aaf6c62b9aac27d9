/*
 * Checks what the source problem sheets do with Return, Escape and their buttons, and what they
 * show for missing, long or markup-like text. Each sheet receives its callbacks when it is built,
 * and most of these come from Calls, which appends a name per call, so comparing one list checks
 * which action ran, how often and in what order. Most tests present a sheet through its own
 * presentIn; the last one hands it to the host with a presenter's cancel, which takes the place of
 * the sheet's own.
 */
#include "support/SheetWindow.h"

#include "views/style/SelectableWrapText.h"
#include "views/window/MissingLogArchiveSheet.h"
#include "views/window/SimulatorDisconnectedSheet.h"
#include "views/window/SimulatorPickerSheet.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Logs callbacks by name in the order they run. The callbacks point back to this object, so it
// must not move, and it must be alive whenever one of them runs.
struct Calls {
    QStringList made;
    // The text is converted when the callback runs, not here, so the pointer must stay valid until
    // then; string literals do.
    std::function<void()> note(const char *what)
    {
        return [this, what] { made.append(QString::fromLatin1(what)); };
    }
};

MissingLogArchiveSheet::Actions missingArchiveActions(Calls &calls)
{
    // The values are matched to the fields by position, so this order must follow the declaration
    // of Actions. Two swapped names would show up in the test that clicks every button.
    return {
        calls.note("open file"), calls.note("live"), calls.note("simulator"), calls.note("close")};
}

TEST(MissingLogArchiveSheet, ReturnOpensAFileEscapeDoesNothingAndEachButtonCallsItsAction)
{
    Calls calls;
    SheetWindow w;
    auto *sheet = new MissingLogArchiveSheet(
        QStringLiteral("/var/log/a.logarchive"), missingArchiveActions(calls));
    sheet->presentIn(*w.host);

    // Escape is tried first, while the list is still empty, so any call it made would be seen.
    w.key(Qt::Key_Escape);
    EXPECT_TRUE(w.shows(sheet));
    EXPECT_TRUE(calls.made.isEmpty());
    w.key(Qt::Key_Return);
    EXPECT_EQ(calls.made, QStringList{"open file"});
    // Return belongs to "Open File" wherever the focus is.
    sheet->closeButton()->setFocus();
    w.key(Qt::Key_Return);
    EXPECT_EQ(calls.made, (QStringList{"open file", "open file"}));

    // The buttons are clicked in the reverse of the order in which their actions were given, and
    // each must log its own name.
    for (QPushButton *button : {sheet->closeButton(), sheet->simulatorButton(), sheet->liveButton(),
             sheet->openFileButton()})
        QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(calls.made,
        (QStringList{"open file", "open file", "close", "simulator", "live", "open file"}));
    // None of the four actions removes the sheet; it stays until someone else dismisses it.
    EXPECT_TRUE(w.shows(sheet)) << "the sheet left by itself";
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("Log archive not found"));
}

TEST(MissingLogArchiveSheet, ThePathLineIsShownOnlyForAPathAndWrapsOverAtMostThreeLines)
{
    Calls calls;
    // An absent path and a present but null one are treated alike: neither creates the path line.
    for (const std::optional<QString> &none :
        {std::optional<QString>(), std::optional(QString())}) {
        MissingLogArchiveSheet sheet(none, missingArchiveActions(calls));
        EXPECT_EQ(sheet.pathText(), nullptr);
    }
    // The run of 400 letters offers no place to break between words, and the tag, entity and
    // brackets at the end would come out changed if the text were read as markup.
    const QString longPath = QStringLiteral("/home/user/") + QString(400, u'x')
        + QStringLiteral("/<b>&amp;[*].logarchive");
    SheetWindow w;
    auto *sheet = new MissingLogArchiveSheet(longPath, missingArchiveActions(calls));
    sheet->presentIn(*w.host);
    SelectableWrapText *path = sheet->pathText();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->toPlainText(), longPath);
    EXPECT_TRUE(path->textInteractionFlags() & Qt::TextSelectableByMouse);
    const qreal line = QFontMetricsF(path->font()).lineSpacing();
    // Three lines are expected, with one pixel allowed for rounding: at a line spacing of 15 the
    // height must be above 30 and at most 46.
    EXPECT_GT(path->height(), 2 * line) << "a path without spaces did not wrap";
    EXPECT_LE(path->height(), 3 * line + 1);
    path->selectAll();
    // The limit on height must not shorten the text: selecting all still gives the full path, with
    // no break characters added by the wrapping.
    EXPECT_EQ(path->textCursor().selectedText(), longPath);
}

TEST(SimulatorPickerSheet, EmptyListOffersRefreshOnReturnAndEscapeCancels)
{
    Calls calls;
    SheetWindow w;
    // The actions are given in the order refresh, select, cancel.
    auto *sheet = new SimulatorPickerSheet({},
        {calls.note("refresh"), [&](const SimulatorDevice &) { calls.made.append("select"); },
            calls.note("cancel")});
    sheet->presentIn(*w.host);

    EXPECT_TRUE(sheet->emptyLabel()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->emptyLabel()->text(), QStringLiteral("No simulators are running."));
    // With nothing to choose, refreshing becomes the default, and that is how Return reaches it
    // below.
    EXPECT_EQ(sheet->defaultButton(), sheet->refreshButton());
    w.key(Qt::Key_Return);
    EXPECT_EQ(calls.made, QStringList{"refresh"});
    w.key(Qt::Key_Escape);
    EXPECT_EQ(calls.made, (QStringList{"refresh", "cancel"}));
    // Unlike Refresh, which left the sheet up to receive Escape, the cancel also takes it away.
    EXPECT_FALSE(w.shows(sheet));
}

TEST(SimulatorPickerSheet, DevicesAreRowsInOrderAndReturnRunsNothingWhileListed)
{
    Calls calls;
    // Keeps the devices themselves, since a name in a log could not tell the two below apart.
    QList<SimulatorDevice> chosen;
    SheetWindow w;
    auto *sheet = new SimulatorPickerSheet({},
        {calls.note("refresh"), [&](const SimulatorDevice &d) { chosen.append(d); },
            calls.note("cancel")});
    sheet->presentIn(*w.host);
    // Both devices have the same name and differ in the other two values, so a row or a choice
    // matched by name alone would be wrong. The markup in the name must come through unchanged.
    const QList<SimulatorDevice> devices{
        {QStringLiteral("A1"), QStringLiteral("iPhone <b>&"), QStringLiteral("iOS 17.2")},
        {QStringLiteral("B2"), QStringLiteral("iPhone <b>&"), QStringLiteral("iOS 18.0")}};

    // The sheet was presented empty, so this also covers the change from the empty state to a
    // list.
    sheet->setDevices(devices);

    ASSERT_EQ(sheet->rows().size(), 2);
    EXPECT_EQ(sheet->rows()[0]->device(), devices[0]);
    EXPECT_EQ(sheet->rows()[1]->device(), devices[1]);
    EXPECT_EQ(sheet->rows()[1]->accessibleName(), QStringLiteral("iPhone <b>&, iOS 18.0"));
    EXPECT_FALSE(sheet->emptyLabel()->isVisibleTo(sheet));
    // Once devices are listed there is no default button, so Return can neither refresh nor pick a
    // device by accident.
    EXPECT_EQ(sheet->defaultButton(), nullptr);
    w.key(Qt::Key_Return);
    EXPECT_TRUE(calls.made.isEmpty());
    EXPECT_TRUE(chosen.isEmpty());

    // Clicked well along the second row to show that the row itself responds and that the device
    // reported is its own, not the first.
    QTest::mouseClick(sheet->rows()[1], Qt::LeftButton, {}, QPoint(300, 8));
    EXPECT_EQ(chosen, QList<SimulatorDevice>{devices[1]});
    QTest::mouseClick(sheet->refreshButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(calls.made, (QStringList{"refresh", "cancel"}));
}

TEST(SimulatorPickerSheet, ManyDevicesScrollWithinTheCap)
{
    QList<SimulatorDevice> devices;
    for (int n = 0; n < 12; ++n)
        devices.append({QString::number(n), QStringLiteral("Device %1").arg(n),
            QStringLiteral("iOS 17.%1").arg(n)});
    SheetWindow w;
    // The callbacks are left empty, which is fine here because the test presses nothing.
    auto *sheet = new SimulatorPickerSheet(devices, {});
    sheet->presentIn(*w.host);

    // Equality, not merely an upper bound: twelve rows need more room than the cap, so the list
    // must fill it exactly.
    EXPECT_EQ(sheet->listArea()->height(), SimulatorPickerSheet::listMaximumHeight);
}

TEST(SimulatorDisconnectedSheet, EscapeDismissesAndCloseWindowHasNoShortcut)
{
    Calls calls;
    SheetWindow w;
    auto *sheet = new SimulatorDisconnectedSheet({calls.note("dismiss"), calls.note("close")});
    sheet->presentIn(*w.host);

    // Return has no action on this sheet, so closing the window takes a deliberate click.
    w.key(Qt::Key_Return);
    EXPECT_TRUE(calls.made.isEmpty());
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_EQ(calls.made, QStringList{"close"});
    // The sheet is still there after its close action ran, and Escape can then dismiss it.
    w.key(Qt::Key_Escape);
    EXPECT_EQ(calls.made, (QStringList{"close", "dismiss"}));
    EXPECT_FALSE(w.shows(sheet));

    // The first sheet has gone, so a new one is needed to try the button in place of Escape.
    auto *again = new SimulatorDisconnectedSheet({calls.note("dismiss"), calls.note("close")});
    again->presentIn(*w.host);
    QTest::mouseClick(again->dismissButton(), Qt::LeftButton);
    EXPECT_EQ(calls.made.last(), QStringLiteral("dismiss"));
    EXPECT_FALSE(w.shows(again));
}

TEST(SheetPanel, PresentedWithThePresentersCancelItsButtonsAndEscapeRunThatCancel)
{
    Calls calls;
    SheetWindow w;
    // As the window view presents it: its own cancel, and Escape not the user's dismissal.
    auto *gone = new SimulatorDisconnectedSheet({calls.note("own dismiss"), calls.note("close")});
    // Escape is switched off in the host's options, yet the sheet still acts on the key itself.
    // The log then holds the presenter's cancel and no "own dismiss", so one replaced the other.
    w.host->present(gone, {calls.note("presenter's cancel"), false});
    w.key(Qt::Key_Escape);
    EXPECT_EQ(calls.made, QStringList{"presenter's cancel"});
    EXPECT_FALSE(w.shows(gone));

    auto *picker = new SimulatorPickerSheet({}, {{}, {}, calls.note("own cancel")});
    w.host->present(picker, {calls.note("presenter's cancel"), true});
    QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
    // The second entry comes from the picker: each dismissal runs the presenter's cancel once.
    EXPECT_EQ(calls.made, (QStringList{"presenter's cancel", "presenter's cancel"}));
    EXPECT_FALSE(w.shows(picker));

    // A sheet that cannot be dismissed keeps Escape from its presenter as well.
    Calls missingCalls;
    auto *missing = new MissingLogArchiveSheet(std::nullopt, missingArchiveActions(missingCalls));
    w.host->present(missing, {calls.note("presenter's cancel"), true});
    w.key(Qt::Key_Escape);
    EXPECT_TRUE(w.shows(missing));
    // Even with Escape allowed in the options, this sheet stays and the log keeps its two entries.
    EXPECT_EQ(calls.made.size(), 2);
}

} // namespace
