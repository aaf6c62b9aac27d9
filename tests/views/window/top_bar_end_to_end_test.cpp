// A new window as a user meets it, through the real coordinator: the source picker, the live
// choice, and then the Source pull-down's switch to an archive whose entries our log tool reads.
#include "session/WindowViewModel.h"
#include "sources/LogShowArchiveReader.h"
#include "support/CoordinatorHarness.h"
#include "views/style/TopBarButtonStyles.h"
#include "views/style/TopBarSectionedPill.h"
#include "views/window/PickerOptionCard.h"
#include "views/window/TopBarRow.h"
#include "views/window/WindowSessionPicker.h"
#include "views/window/WindowView.h"

#include <QAction>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString fixtureArchive = QStringLiteral(QUILLMERE_FIXTURES_DIR "/tools/basic.logarchive");

struct FixtureEntry {
    QString message;
    QString level;
};

// The archive's entries as its lines say, oldest first.
QList<FixtureEntry> fixtureEntries()
{
    QFile file(fixtureArchive);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<FixtureEntry> entries;
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        if (line.contains(QStringLiteral("eventMessage")))
            entries.append({line.value(QStringLiteral("eventMessage")).toString(),
                line.value(QStringLiteral("messageType")).toString()});
    }
    return entries;
}

QStringList messagesOf(const WindowViewModel::Events &events)
{
    QStringList messages;
    for (const LogEventPtr &event : events)
        messages.append(event->eventMessage);
    return messages;
}

TEST(TopBarEndToEnd, ANewWindowGoesLiveThenReadsAnArchiveThroughTheLogTool)
{
    qputenv("QUILLMERE_LOG_TOOL", QUILLMERE_BINARY_DIR "/bin/quillmere-log");
    CoordinatorHarness h;
    h.archiveReader = std::make_shared<LogShowArchiveReader>(h.scheduler);
    h.make();
    AppCoordinator &coordinator = *h.coordinator;

    const QUuid id = coordinator.newWindow();
    ASSERT_TRUE(h.open().isAwaitingSetup(id));
    QMainWindow window;
    // The window names its session, as the application's windows do.
    window.setObjectName(id.toString(QUuid::WithoutBraces).toUpper());
    auto *root = new WindowView(id, coordinator, h.settings);
    WindowView &view = *root;
    window.setCentralWidget(root);
    window.resize(1100, 700);
    window.show();
    view.refreshNow();
    ASSERT_TRUE(view.isSourcePickerShown());
    auto *picker = qobject_cast<WindowSessionPickerSheet *>(view.pickerCard());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->titleLabel()->text(), QStringLiteral("New window"));

    QTest::mouseClick(picker->liveCard(), Qt::LeftButton, {}, QPoint(20, 10));
    view.refreshNow();
    EXPECT_FALSE(h.open().isAwaitingSetup(id));
    EXPECT_FALSE(view.isSourcePickerShown());
    WindowViewModel *model = h.model(id);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->document().logSource, SessionLogSource::host);
    // The default lanes: everything, then errors and faults.
    ASSERT_EQ(model->document().lanes.size(), 2);

    // Live, but waiting for a base filter: nothing streams and nothing plays.
    auto *row = view.findChild<TopBarRow *>();
    ASSERT_NE(row, nullptr);
    row->flushRefresh();
    EXPECT_TRUE(row->baseFilterPill()->showsSetupPrompt());
    EXPECT_FALSE(row->playAllButton()->isEnabled());
    EXPECT_FALSE(row->pauseAllButton()->isEnabled());
    EXPECT_EQ(row->sourcePullDown()->sourceLabel(), QStringLiteral("Live"));
    EXPECT_FALSE(model->isStreaming());

    // "File" from the Source pull-down, with the archive the open panel would give.
    h.chosenArchive = fixtureArchive;
    row->sourcePullDown()->setMenuRunner([](QMenu &menu, const QPoint &) {
        for (QAction *action : menu.actions()) {
            if (action->text() == QStringLiteral("File"))
                return action;
        }
        return static_cast<QAction *>(nullptr);
    });
    QTest::mouseClick(row->sourcePullDown(), Qt::LeftButton);
    EXPECT_EQ(model->document().logSource, SessionLogSource::logArchive);
    EXPECT_EQ(model->document().logArchivePath, fixtureArchive);

    const QList<FixtureEntry> entries = fixtureEntries();
    ASSERT_FALSE(entries.isEmpty());
    QStringList all;
    QStringList problems;
    for (const FixtureEntry &e : entries) {
        all.append(e.message);
        if (e.level == QStringLiteral("Error") || e.level == QStringLiteral("Fault"))
            problems.append(e.message);
    }
    ASSERT_FALSE(problems.isEmpty());
    const QList<LaneModel> lanes = model->document().lanes;
    const auto shows
        = [&](qsizetype lane) { return messagesOf(model->laneBuffer(lanes[lane].id)); };
    // The reads run on the tool's threads and come back as queued calls.
    QTRY_COMPARE_WITH_TIMEOUT(shows(0), all, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(shows(1), problems, 20000);
    row->flushRefresh();
    EXPECT_EQ(row->sourcePullDown()->sourceLabel(), QStringLiteral("File"));
    EXPECT_FALSE(row->followButton()->isHidden());
    EXPECT_TRUE(row->clearAllButton()->isEnabled());
}

} // namespace
