// A new live window gets its base filter through the sheet: the stream starts through our log
// tool with the sheet's predicate, and only matching entries reach the lanes.
#include "views/window/BaseFilterEditSheet.h"

#include "base/Scheduler.h"
#include "filter/PredicateCompiler.h"
#include "sources/UnifiedLogStreamer.h"
#include "support/ArchiveFixture.h"
#include "support/CoordinatorHarness.h"
#include "views/editing/FilterChipInsetField.h"
#include "views/editing/FilterTokenField.h"
#include "views/editing/LaneFilterFieldsSection.h"
#include "views/window/SheetHost.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The real streamer, with the predicate of each start written down.
class RecordingStreamer final : public LogStreamProviding {
public:
    // The list belongs to the fixture and must outlive the streamer. Each streamer the factory
    // makes writes to the same list, so a restart shows up as one more entry.
    RecordingStreamer(Scheduler &timers, QList<std::optional<QString>> &predicates)
        : real(timers)
        , predicates(predicates)
    {
    }
    std::unique_ptr<LogLineStream> hostStream(
        LogStreamLevel level, const std::optional<QString> &predicate) override
    {
        // Noted before the stream is asked for, so a start is recorded even if the stream then
        // fails. An empty optional means a start without a predicate.
        predicates.append(predicate);
        return real.hostStream(level, predicate);
    }
    std::unique_ptr<LogLineStream> processStream(
        const QString &executable, const QStringList &arguments) override
    {
        // Passed on without a note: the list holds host streams alone.
        return real.processStream(executable, arguments);
    }
    void stop() override { real.stop(); }
    void setTerminationHandler(TerminationHandler handler) override
    {
        real.setTerminationHandler(std::move(handler));
    }

private:
    UnifiedLogStreamer real;
    QList<std::optional<QString>> &predicates;
};

// Builds the tool's input, one JSON object per line. Of the five entries two come from
// com.example.ui, which is the number the filtered run waits for.
QByteArray feedLines()
{
    QByteArray lines;
    const char *subsystems[] = {
        "com.example.net", "com.example.ui", "com.example.net", "com.example.ui", "com.example.db"};
    // The number also serves as the last digit of the seconds, so it must stay below 10: entry 3
    // is stamped 10:00:03.
    for (int n = 1; n <= 5; ++n) {
        // The trace ID is the number in hexadecimal, padded to 16 digits, which gives each entry
        // an ID of its own.
        lines += R"({"timestamp":"2026-12-18 10:00:0)" + QByteArray::number(n)
            + R"(.000000Z","messageType":"Default","eventMessage":"entry )" + QByteArray::number(n)
            + R"(","subsystem":")" + subsystems[n - 1]
            + R"(","category":"test","processImagePath":"/usr/bin/alpha","processID":7,)"
            + R"("threadID":5,"traceID":")" + QByteArray::number(n, 16).rightJustified(16, '0')
            + R"(","machTimestamp":1})" + "\n";
    }
    return lines;
}

class BaseFilterEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        const QString feed = folder.filePath(QStringLiteral("feed.ndjson"));
        // A fatal failure inside a helper ends just that helper; the wrapper stops the setup as
        // well.
        ASSERT_NO_FATAL_FAILURE(writeArchiveFile(feed, feedLines()));
        // Set before the coordinator exists, so that they are in place when the first stream
        // starts the tool.
        qputenv("QUILLMERE_LOG_TOOL", QUILLMERE_BINARY_DIR "/bin/quillmere-log");
        qputenv("QUILLMERE_LOG_FEED", feed.toUtf8());
        qputenv("QUILLMERE_LOG_FEED_REPLAY", "1");
        coordinator = std::make_unique<AppCoordinator>(
            fakes.store, fakes.lister,
            [this] { return std::make_shared<RecordingStreamer>(processTimers, predicates); },
            fakes.sessionServices(),
            [this](const QUuid &id, OpenWindows &registry, AppCoordinator &owner) {
                return std::make_unique<FakeWindowController>(
                    id, registry, owner, controllerLogs[id]);
            },
            fakes.settings, AppCoordinator::Handlers{});
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window.resize(900, 800);
        window.show();
    }
    void TearDown() override
    {
        // The coordinator goes first, while the variables and the fixture's members it was given
        // are still there.
        coordinator.reset();
        qunsetenv("QUILLMERE_LOG_TOOL");
        qunsetenv("QUILLMERE_LOG_FEED");
        qunsetenv("QUILLMERE_LOG_FEED_REPLAY");
    }

    // Opens the sheet on the model's current base filter, so a second opening shows what the first
    // one applied. The model is held by reference and must outlive the sheet.
    BaseFilterEditSheet *openSheet(WindowViewModel &model)
    {
        auto *sheet = BaseFilterEditSheet::present(
            *host, model.document().baseFieldConfig,
            [&model](const FieldConfig &filter, bool allowUnfiltered) {
                // Hands the model's answer back to the sheet, including the flag that allows an
                // unfiltered stream.
                return model.applyBaseFilter(filter, allowUnfiltered);
            },
            fakes.settings);
        QApplication::processEvents();
        return sheet;
    }

    // Waits for `count` entries from the tool, then lets the batch reach the lanes.
    void takeIn(WindowViewModel &model, qsizetype count)
    {
        // The tool is a real process, so this waits in real time while events deliver its output;
        // the limit keeps a silent tool from hanging the test.
        QDeadlineTimer deadline(20s);
        while (model.pendingEvents().size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Needs the exact count, so an entry too many fails like one too few. Being fatal only for
        // this helper, it has to be wrapped by the caller.
        ASSERT_EQ(model.pendingEvents().size(), count)
            << model.streamError().value_or(QString()).toStdString();
        // Moves the fakes' scheduler by the flush delay, which sends the batch on to the lanes
        // without a real wait.
        fakes.scheduler.advance(WindowViewModel::flushDelay);
    }

    static QStringList laneSubsystems(const WindowViewModel &model)
    {
        // Reads the first lane alone, in the order of its buffer.
        QStringList seen;
        const LaneModel &lane = model.document().lanes.first();
        for (const LogEventPtr &entry : model.laneBuffers().value(lane.id))
            seen.append(entry->subsystem);
        return seen;
    }

    QTemporaryDir folder;
    CoordinatorFakes fakes;
    // Serves the real streamer, apart from the fakes' scheduler, which takeIn advances by hand.
    TimerScheduler processTimers;
    QList<std::optional<QString>> predicates;
    std::map<QUuid, FakeWindowController::Log> controllerLogs;
    std::unique_ptr<AppCoordinator> coordinator;
    QWidget window;
    QWidget *content = new QWidget(&window);
    SheetHost *host = new SheetHost(content);
};

TEST_F(BaseFilterEndToEnd, TheSheetsFilterStartsTheStreamAndNarrowsTheLanes)
{
    QUuid id = coordinator->newWindow();
    // Goes on with the ID this call returns, not with the one from newWindow.
    id = coordinator->chooseBlankSource(id);
    WindowViewModel *model = coordinator->open().registeredViewModel(id);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->document().lanes.isEmpty());
    // Without a base filter the new window must not have started a stream, so the first recorded
    // predicate below can be put down to the sheet.
    EXPECT_FALSE(model->isStreaming());
    EXPECT_TRUE(predicates.isEmpty());

    BaseFilterEditSheet *sheet = openSheet(*model);
    FilterChipInsetField *field
        = sheet->fieldsSection()->field(FilterFieldKind::Subsystem)->chipField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("com.example.ui"));
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);

    FieldConfig expected;
    expected.subsystem = QStringLiteral("com.example.ui");
    ASSERT_EQ(predicates.size(), 1);
    // Compared with the compiler's result for the same field, so the test does not repeat the
    // predicate's wording.
    EXPECT_EQ(predicates.last(), compiledPredicate(expected));
    EXPECT_TRUE(host->sheets().isEmpty());
    // Entries 2 and 4 match. The others must already be missing from the pending batch, as takeIn
    // accepts exactly two.
    ASSERT_NO_FATAL_FAILURE(takeIn(*model, 2));
    EXPECT_EQ(laneSubsystems(*model),
        (QStringList{QStringLiteral("com.example.ui"), QStringLiteral("com.example.ui")}));

    // Cleared and confirmed: the stream restarts without a predicate.
    sheet = openSheet(*model);
    field = sheet->fieldsSection()->field(FilterFieldKind::Subsystem)->chipField();
    field->setFocus();
    // The field still holds the first filter, so it is selected and deleted to leave the filter
    // empty.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::mouseClick(sheet->saveButton(), Qt::LeftButton);
    // An empty filter is not applied by Save itself; the stream restarts after the confirmation.
    ASSERT_NE(sheet->confirmSheet(), nullptr);
    QTest::mouseClick(sheet->confirmSheet()->confirmButton(), Qt::LeftButton);
    QApplication::processEvents();

    ASSERT_EQ(predicates.size(), 2);
    EXPECT_EQ(predicates.last(), std::nullopt);
    EXPECT_TRUE(model->document().baseUsesGlobalLogStream);
    ASSERT_NO_FATAL_FAILURE(takeIn(*model, 5));
    // Five and not seven: the two entries of the filtered run must be gone from the lane after the
    // restart.
    EXPECT_EQ(laneSubsystems(*model).size(), 5);
}

} // namespace
