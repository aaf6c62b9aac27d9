/*
 * Drives the sheets and the detail drawer of real window views with key presses and clicks, then
 * compares what the views show with the documents and models behind them. Each test prepares a
 * window through the harness, shows it and acts on a widget; settle() delivers posted events and
 * refreshes the views between an action and its checks. Windows are kept by session ID, so one
 * must be shown before its view can be reached.
 */
#include "support/CoordinatorHarness.h"

#include "sources/LogShowArchiveReader.h"
#include "support/LogEventSamples.h"
#include "views/window/DetailDrawerResizeHandle.h"
#include "views/window/DetailDrawerView.h"
#include "views/window/LanesGridView.h"
#include "views/window/LogEventDetailDrawer.h"
#include "views/window/MissingLogArchiveSheet.h"
#include "views/window/SheetHost.h"
#include "views/window/SimulatorPickerSheet.h"
#include "views/window/WindowView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Window views, each in a window of its own, over the coordinator harness; a window's object
// name is its ID, as the application names its log windows.
struct SheetViews : CoordinatorHarness {
    std::map<QUuid, std::unique_ptr<QMainWindow>> windows;

    // The window goes into the map before settle(), which walks that map and would otherwise miss
    // the new view. The main window owns the view as its central widget.
    WindowView &show(const QUuid &id)
    {
        auto window = std::make_unique<QMainWindow>();
        window->setObjectName(id.toString(QUuid::WithoutBraces).toUpper());
        auto *view = new WindowView(id, *coordinator, settings);
        window->setCentralWidget(view);
        window->resize(1000, 700);
        window->show();
        windows[id] = std::move(window);
        settle();
        return *view;
    }
    // at() throws for an ID that was not shown, and the unchecked cast relies on show() having put
    // a WindowView in the centre.
    WindowView &view(const QUuid &id) const
    {
        return *static_cast<WindowView *>(windows.at(id)->centralWidget());
    }
    void activate(const QUuid &id) const
    {
        QMainWindow *window = windows.at(id).get();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        (void)QTest::qWaitForWindowActive(window);
        coordinator->noteKeyWindow(id);
    }
    // Every window's view brought up to date, as the next event-loop turns would.
    void settle() const
    {
        QCoreApplication::sendPostedEvents();
        for (const auto &[id, window] : windows) {
            if (auto *view = qobject_cast<WindowView *>(window->centralWidget()))
                view->refreshNow();
        }
    }
    // Null covers an unknown window, a sheet of another type and a sheet the host no longer
    // presents alike.
    template <typename Sheet> Sheet *sheetIn(const QUuid &id, WindowSheet which) const
    {
        if (!windows.contains(id))
            return nullptr;
        auto *panel = qobject_cast<Sheet *>(view(id).sheet(which));
        return panel && view(id).sheetHost()->isPresenting(panel) ? panel : nullptr;
    }
    // The key goes to the focused widget if that lies inside `within`, as typing would; otherwise
    // to `within` itself, so focus left in another window cannot swallow it.
    static void key(QWidget *within, Qt::Key key)
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && within->isAncestorOf(focus) ? focus : within, key);
    }
};

TEST(WindowSheets, TheSimulatorPickerStacksOverTheMissingArchiveSheetAndAChoiceRemovesBoth)
{
    SheetViews h;
    const QUuid id = h.editedWindow();
    WindowState document = h.model(id)->document();
    // The changed copy is stored while the session is closed, so the view model asked for next
    // starts from a document whose archive path leads nowhere.
    h.open().closeSessionKeepingController(id);
    document.logSource = SessionLogSource::logArchive;
    document.logArchivePath = QStringLiteral("/nowhere/gone.logarchive");
    ASSERT_TRUE(h.store.save(document).has_value());
    ASSERT_NE(h.open().viewModelForWindow(id), nullptr);
    h.lister.answerAtOnce = true;
    h.lister.devices
        = {{QStringLiteral("UDID-1"), QStringLiteral("iPhone"), QStringLiteral("iOS 17.2")}};
    h.show(id);

    auto *missing = h.sheetIn<MissingLogArchiveSheet>(id, WindowSheet::missingArchive);
    ASSERT_NE(missing, nullptr);
    QTest::mouseClick(missing->simulatorButton(), Qt::LeftButton);
    h.settle();
    auto *picker = h.sheetIn<SimulatorPickerSheet>(id, WindowSheet::simulatorPicker);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(h.view(id).sheetHost()->topSheet(), picker);
    EXPECT_EQ(h.view(id).sheetHost()->sheets().size(), 2);
    ASSERT_EQ(picker->rows().size(), 1);

    QTest::mouseClick(picker->rows().front(), Qt::LeftButton);
    h.settle();

    EXPECT_TRUE(h.view(id).sheetHost()->sheets().isEmpty());
    EXPECT_EQ(h.model(id)->document().logSource, SessionLogSource::simulatorStub);
    // `document` is the copy stored earlier, so equal counts show that the lanes outlived the
    // change of source.
    EXPECT_EQ(h.model(id)->document().lanes.size(), document.lanes.size());
}

TEST(WindowSheets, AMovedArchiveAsksForItAndOpenFileReloadsTheSameLanesFromTheNewPlace)
{
    QTemporaryDir folder;
    const QString before = folder.filePath(QStringLiteral("capture.logarchive"));
    const QString after = folder.filePath(QStringLiteral("moved/capture.logarchive"));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(QUILLMERE_FIXTURES_DIR "/tools/basic.logarchive"), before));
    qputenv("QUILLMERE_LOG_TOOL", QByteArrayLiteral(QUILLMERE_BINARY_DIR "/bin/quillmere-log"));
    SheetViews h;
    h.archiveReader = std::make_shared<LogShowArchiveReader>(h.scheduler);
    h.make();
    WindowState document = storedDocument(QStringLiteral("Capture"), true, false);
    document.logSource = SessionLogSource::logArchive;
    document.logArchivePath = before;
    document.baseUsesGlobalLogStream = true;
    h.store.put(document);
    // QFile::rename() creates no folders, so the target must exist first. Moving the file after
    // the document was stored leaves the stored path pointing at nothing.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("moved")));
    ASSERT_TRUE(QFile::rename(before, after));
    WindowViewModel *model = h.open().viewModelForWindow(document.id);
    ASSERT_NE(model, nullptr);
    h.show(document.id);

    auto *sheet = h.sheetIn<MissingLogArchiveSheet>(document.id, WindowSheet::missingArchive);
    ASSERT_NE(sheet, nullptr) << model->streamError().value_or(QString()).toStdString();
    h.activate(document.id);
    SheetViews::key(sheet, Qt::Key_Escape);
    h.settle();
    // The pointer itself is compared: Escape must neither close this sheet nor have it rebuilt.
    EXPECT_EQ(h.sheetIn<MissingLogArchiveSheet>(document.id, WindowSheet::missingArchive), sheet);

    // The answer to the file choice has to be in place before Return, which sets off the choosing.
    h.chosenArchive = after;
    SheetViews::key(sheet, Qt::Key_Return);
    // Loading goes on while events are processed, so the event loop is kept turning until no lane
    // is loading. After 20 seconds the wait gives up and leaves the verdict to the checks below.
    QDeadlineTimer deadline(20s);
    while (!model->laneArchiveLoading().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    h.settle();
    qunsetenv("QUILLMERE_LOG_TOOL");

    EXPECT_EQ(h.sheetIn<MissingLogArchiveSheet>(document.id, WindowSheet::missingArchive), nullptr);
    EXPECT_EQ(model->document().logArchivePath, after);
    EXPECT_EQ(model->streamError(), std::nullopt);
    // Comparing the IDs as lists pins their order as well as their values; each lane must also
    // hold entries again.
    QList<QUuid> laneIDs;
    for (const LaneModel &lane : model->document().lanes) {
        laneIDs.append(lane.id);
        EXPECT_FALSE(model->laneBuffers().value(lane.id).isEmpty()) << lane.title.toStdString();
    }
    QList<QUuid> storedIDs;
    for (const LaneModel &lane : document.lanes)
        storedIDs.append(lane.id);
    EXPECT_EQ(laneIDs, storedIDs);
}

TEST(WindowSheets, TheDrawerSlotShowsTheSelectedEntryAndItsHandleResizesTheDrawer)
{
    SheetViews h;
    const QUuid id = h.editedWindow();
    WindowView &view = h.show(id);
    h.windows[id]->resize(1000, 1000);
    WindowViewModel *session = h.model(id);
    LogEventSample sample;
    sample.id = QStringLiteral("E-1");
    sample.micros = 1000;
    sample.messageType = QStringLiteral("error");
    // Markup characters and Qt's `[*]` placeholder would show any change made on the way: the
    // Message row must match character for character.
    sample.message = QStringLiteral("<b>bold</b> & [*]");
    session->enqueue(sample.ptr());
    // An enqueued entry waits for a flush. Moving the scheduler on by flushDelay lets it run
    // before the entry is selected.
    h.scheduler.advance(WindowViewModel::flushDelay);
    h.scheduler.runDue();
    LanesGridView *grid = view.lanesGrid();
    auto *slot = grid->findChild<DetailDrawerView *>();
    ASSERT_NE(slot, nullptr);
    // isVisibleTo() asks whether the handle would show if the slot did, so the slot being hidden
    // itself does not decide the answer.
    EXPECT_FALSE(slot->resizeHandle()->isVisibleTo(slot));

    grid->setLogDetailDrawerOpen(true);
    EXPECT_TRUE(slot->drawer()->showsPlaceholder());
    const LaneModel lane = session->visibleLanes().front();
    session->setSelectedLog(WindowLogSelection{lane.id, sample.id});
    QCoreApplication::processEvents();

    ASSERT_FALSE(slot->drawer()->showsPlaceholder());
    const QList<DetailFieldRow> rows = slot->drawer()->shownRows();
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows[0], (DetailFieldRow{QStringLiteral("Lane"), lane.title}));
    EXPECT_EQ(rows[3], (DetailFieldRow{QStringLiteral("Message"), sample.message}));
    DetailDrawerResizeHandle *handle = slot->resizeHandle();
    EXPECT_TRUE(handle->isVisibleTo(slot));
    EXPECT_EQ(handle->currentHeight(), grid->drawerEffectiveHeight());
    EXPECT_EQ(handle->maxHeight(), grid->drawerMaximumHeight());

    // The release comes 50 pixels above the press with no move in between, so its position alone
    // has to carry the drag. Upwards makes the drawer taller; at one pixel of height per pixel
    // dragged, 270 means a start of 220.
    const QPoint at(200, 4);
    QTest::mousePress(handle, Qt::LeftButton, {}, at);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, at - QPoint(0, 50));
    EXPECT_EQ(grid->logDetailDrawerHeight(), 270);
    EXPECT_EQ(handle->currentHeight(), 270);
}

} // namespace
