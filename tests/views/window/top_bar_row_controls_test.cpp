/*
 * Checks the decisions behind the top bar's controls as plain functions, with no widget involved:
 * what a source choice calls, what the source menu offers, how the source is labelled and which
 * actions are enabled. The switch test passes callbacks from a Recorder, which writes each call
 * and its arguments into one list, so a missing, extra or wrong call shows up as a difference
 * between lists. The archive chooser is counted apart from that list, because asking for a file
 * and applying one are separate outcomes. The action test fills three fields of a window document
 * and reads the results from two functions that must agree on whether setup is needed.
 */
#include "views/window/TopBarRowControls.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using namespace TopBarRowControls;

// What a source choice asked of the application, in order.
struct Recorder {
    QStringList calls;
    int chooserRuns = 0;

    // The callbacks capture this, so the Recorder must outlive the returned struct and must not be
    // moved or copied while the callbacks are in use.
    SourceSwitchCalls sourceCalls()
    {
        SourceSwitchCalls c;
        c.applyBlankSource = [this] { calls.append(QStringLiteral("applyBlankSource")); };
        c.applyHostLive = [this] { calls.append(QStringLiteral("applyHostLive")); };
        // Both arguments go into the recorded text, so one string comparison covers them:
        // "/logs/a.logarchive" with true becomes "applyLogArchive /logs/a.logarchive keep".
        c.applyLogArchive = [this](const QString &path, bool keepLayout) {
            calls.append(QStringLiteral("applyLogArchive %1 %2")
                    .arg(path, keepLayout ? QStringLiteral("keep") : QStringLiteral("default")));
        };
        c.openSimulatorPicker = [this] { calls.append(QStringLiteral("openSimulatorPicker")); };
        return c;
    }
    // Gives a chooser with a fixed answer, where an empty optional stands for a cancelled choice.
    // The count goes up before the answer is returned, so a cancelled run is counted too.
    ArchiveChooser chooser(std::optional<QString> answer)
    {
        return [this, answer] {
            ++chooserRuns;
            return answer;
        };
    }
};

TEST(TopBarSourceSwitch, EachChoiceAsksForItsOwnCall)
{
    using S = SessionLogSource;
    const auto path = std::optional<QString>(QStringLiteral("/logs/a.logarchive"));
    struct Case {
        const char *name;
        S current;
        bool awaitingSetup;
        S choice;
        std::optional<QString> chosen;
        QStringList calls;
        int chooserRuns;
    };
    // Choosing Live or File again in a window already set up on that source does nothing, while
    // Simulator opens its picker even from a simulator window. The last word of an archive call
    // follows awaitingSetup: the same path gives "keep" from a live window and "default" from a
    // new one.
    const Case cases[] = {
        // A new window is live in name only: "Live" gives it its blank live source.
        {"new window, Live", S::host, true, S::host, {}, {"applyBlankSource"}, 0},
        {"live, Live", S::host, false, S::host, {}, {}, 0},
        {"archive, Live", S::logArchive, false, S::host, {}, {"applyHostLive"}, 0},
        {"simulator, Live", S::simulatorStub, false, S::host, {}, {"applyHostLive"}, 0},
        {"archive, File", S::logArchive, false, S::logArchive, path, {}, 0},
        {"live, File, cancelled", S::host, false, S::logArchive, {}, {}, 1},
        {"live, File", S::host, false, S::logArchive, path,
            {"applyLogArchive /logs/a.logarchive keep"}, 1},
        {"simulator, File", S::simulatorStub, false, S::logArchive, path,
            {"applyLogArchive /logs/a.logarchive keep"}, 1},
        {"new window, File", S::host, true, S::logArchive, path,
            {"applyLogArchive /logs/a.logarchive default"}, 1},
        {"new window, File, cancelled", S::host, true, S::logArchive, {}, {}, 1},
        {"simulator, Simulator", S::simulatorStub, false, S::simulatorStub, {},
            {"openSimulatorPicker"}, 0},
        {"live, Simulator", S::host, false, S::simulatorStub, {}, {"openSimulatorPicker"}, 0},
        {"new window, Simulator", S::host, true, S::simulatorStub, {}, {"openSimulatorPicker"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new Recorder for each row keeps the calls of one case out of the next.
        Recorder r;
        switchSource(c.choice, {c.current, c.awaitingSetup}, r.sourceCalls(), r.chooser(c.chosen));
        EXPECT_EQ(r.calls, c.calls);
        EXPECT_EQ(r.chooserRuns, c.chooserRuns);
    }
}

TEST(TopBarSourceSwitch, TheMenuChecksTheCurrentSourceAndIgnoresAStaleIndex)
{
    const QList<SourceMenuItem> items = sourceMenuItems(SessionLogSource::logArchive);
    const QList<SourceMenuItem> expected{
        {QStringLiteral("Live"), SessionLogSource::host, false},
        {QStringLiteral("File"), SessionLogSource::logArchive, true},
        {QStringLiteral("Simulator"), SessionLogSource::simulatorStub, false},
    };
    EXPECT_EQ(items, expected);
    EXPECT_EQ(pickedItem(items, 2), expected[2]);
    // The three items have the indices 0 to 2, so 3 is one past the end and -1 is before the
    // start. Both give an empty optional instead of reading outside the list.
    EXPECT_EQ(pickedItem(items, 3), std::nullopt);
    EXPECT_EQ(pickedItem(items, -1), std::nullopt);
    EXPECT_EQ(pickedItem({}, 0), std::nullopt);
}

TEST(TopBarSourceSwitch, TheLabelNamesTheSourceAndADisconnectedDevice)
{
    // The second argument reports a disconnected device. It changes the text for the simulator
    // source alone, so a live window with true still reads "Live".
    EXPECT_EQ(sourceLabel(SessionLogSource::host, true), QStringLiteral("Live"));
    EXPECT_EQ(sourceLabel(SessionLogSource::logArchive, false), QStringLiteral("File"));
    EXPECT_EQ(sourceLabel(SessionLogSource::simulatorStub, false), QStringLiteral("Simulator"));
    EXPECT_EQ(sourceLabel(SessionLogSource::simulatorStub, true),
        QStringLiteral("Simulator (disconnected)"));
}

TEST(TopBarActions, TheBaseFilterDecidesWhatActsAndEntriesWhetherClearAllDoes)
{
    using S = SessionLogSource;
    struct Case {
        const char *name;
        S source;
        QString predicate;
        bool global;
        bool hasEvents;
        bool needsSetup;
        // The expected flags are given by position. The first is set for live and simulator
        // windows and the third for archive windows, the second follows once setup is done, and
        // the last needs both events and finished setup.
        ActionStates states;
    };
    const QString narrowing = QStringLiteral("subsystem == \"a\"");
    const QString none = QStringLiteral("FALSEPREDICATE");
    // A predicate that matches everything still counts as no base filter: with the global flag
    // off, the live window needs setup. With the flag on, even FALSEPREDICATE needs none.
    const QString everything = QStringLiteral("TRUEPREDICATE");
    const Case cases[] = {
        {"live, no filter", S::host, none, false, true, true, {true, false, false, false}},
        {"live, everything", S::host, everything, false, true, true, {true, false, false, false}},
        {"live, blank", S::host, QStringLiteral("  "), false, false, true,
            {true, false, false, false}},
        {"live, unfiltered confirmed", S::host, none, true, true, false, {true, true, false, true}},
        {"live, narrowing, empty", S::host, narrowing, false, false, false,
            {true, true, false, false}},
        {"live, narrowing", S::host, narrowing, false, true, false, {true, true, false, true}},
        {"simulator, no filter", S::simulatorStub, none, false, true, true,
            {true, false, false, false}},
        {"simulator, narrowing", S::simulatorStub, narrowing, false, true, false,
            {true, true, false, true}},
        // An archive window always reads its file.
        {"archive, no filter, empty", S::logArchive, none, false, false, false,
            {false, false, true, false}},
        {"archive, no filter", S::logArchive, none, false, true, false, {false, false, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WindowState document;
        document.logSource = c.source;
        document.basePredicate = c.predicate;
        document.baseUsesGlobalLogStream = c.global;
        EXPECT_EQ(needsBaseFilterSetup(document), c.needsSetup);
        // Whether there are events is passed beside the document, so the same filter can be tried
        // with and without entries: "live, narrowing" turns the last flag on, "live, narrowing,
        // empty" leaves it off.
        EXPECT_EQ(actionStates(document, c.hasEvents), c.states);
    }
}

} // namespace
