/*
 * Puts one real lane column through its plain, hovered, paused, pulsing, editing and recoloured
 * states, grabs an image in each and checks a few pixels and button properties. Each test builds a
 * Screens value, changes the column through its header or the session, then calls grab(), which
 * applies a pending refresh before painting so that the image matches the model. The first test is
 * one continuous sequence: each step starts from the state the step before it left.
 */
#include "filter/PredicateCompiler.h"
#include "views/editing/LaneEditPanel.h"
#include "views/grid/LaneColumnHeader.h"
#include "views/grid/LaneColumnView.h"

#include "support/CoordinatorHarness.h"
#include "support/SessionHarness.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Renders a lane column in its states, as the dark window shows it. With
// QUILLMERE_SCREENSHOT_DIR set, the images are also written there to be looked at.
void save(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("QUILLMERE_SCREENSHOT_DIR");
    // The result of saving is ignored, so a missing directory does not fail a test.
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name));
}

void hover(QWidget *widget)
{
    // One centre point gives the local, window and global positions, so hovering does not depend
    // on where the real pointer is.
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(inside, widget->mapTo(widget->window(), inside), widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
}

struct Screens {
    CoordinatorHarness app;
    SessionHarness harness;
    LaneModel lane;
    std::unique_ptr<WindowViewModel> session;
    std::unique_ptr<LaneColumnView> column;

    explicit Screens(SessionLogSource source = SessionLogSource::host)
    {
        lane.id = QUuid::createUuid();
        lane.title = QStringLiteral("Errors & <b>Faults</b>");
        lane.colorHex = laneColorHex(LaneColorPreset::Tomato);
        lane.fieldConfig.messageTypes = {LogLevel::Error, LogLevel::Fault};
        lane.fieldConfig.messageContains = QStringLiteral("timeout or refused");
        lane.localSearchText = lane.fieldConfig.messageContains;
        // The predicate is compiled from the fields, so it has to come after them.
        lane.predicate = fieldModePredicate(lane.fieldConfig, lane.matchMode);
        session = harness.make(makeDocument(source, BaseFilter::Narrowing, {lane, allLane()}));
        column
            = std::make_unique<LaneColumnView>(*session, *app.coordinator, app.settings, lane.id);
        // Set before the column is shown, so that the pulse follows harness.clock and stands still
        // between advances.
        column->setScheduler(harness.clock);
        column->resize(336, 760);
        column->show();
        QCoreApplication::processEvents();
    }
    QImage grab()
    {
        column->flushRefresh();
        QCoreApplication::processEvents();
        return column->grab().toImage();
    }
};

TEST(LaneColumnScreens, HeaderStatesAndEditingInPlace)
{
    Screens s;
    const LaneColorTokens tokens = s.column->colorTokens();
    QImage plain = s.grab();
    save(plain, QStringLiteral("column-plain.png"));
    // The header's background and no accent line under it.
    EXPECT_EQ(plain.pixelColor(150, 5).rgb(), tokens.background.rgb());
    // Row 46 is where the accent line appears during editing.
    EXPECT_EQ(plain.pixelColor(150, 46).rgb(), tokens.background.rgb());

    hover(s.column->header());
    hover(s.column->header()->titleButton());
    save(s.grab(), QStringLiteral("column-hovered.png"));
    // Without the leave events the hovered look would carry over into the later images.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(s.column->header()->titleButton(), &leave);
    QApplication::sendEvent(s.column->header(), &leave);

    s.session->startStreaming();
    s.session->togglePause(s.lane.id);
    s.session->startFollowing(s.lane.id);
    save(s.grab(), QStringLiteral("column-paused-followed.png"));
    EXPECT_EQ(s.column->header()->pauseButton()->symbol(), QStringLiteral("play.fill"));

    s.session->pauseAll(true);
    s.column->flushRefresh();
    // At 100 ms the pulse still glows; the 2 s that follow take it past its end, so the editing
    // images are free of it.
    s.harness.clock.advance(100ms);
    save(s.grab(), QStringLiteral("column-pulse.png"));
    s.harness.clock.advance(2s);

    s.column->header()->titleButton()->click();
    ASSERT_NE(s.column->editorPanel(), nullptr);
    QImage editing = s.grab();
    save(editing, QStringLiteral("column-editing.png"));
    // The whole form, as it scrolls.
    save(s.column->editorPanel()->widget()->grab().toImage(), QStringLiteral("editor-form.png"));
    EXPECT_EQ(editing.pixelColor(150, 5).rgb(), tokens.backgroundStrong.rgb());
    // The accent line at 0.55 over the strong background.
    const QColor line = editing.pixelColor(150, 46);
    EXPECT_NE(line.rgb(), tokens.backgroundStrong.rgb());

    LaneModel draft = s.column->editFlow().draftLane();
    draft.colorHex = laneColorHex(LaneColorPreset::Grass);
    // The colour goes in through the panel's controller; the local draft only supplies the hex
    // value to compare with.
    s.column->editorPanel()->controller().setColorHex(draft.colorHex);
    QImage recoloured = s.grab();
    save(recoloured, QStringLiteral("column-editing-recoloured.png"));
    EXPECT_EQ(recoloured.pixelColor(150, 5).rgb(),
        LaneColorTokenCache::derive(draft.colorHex, Appearance::dark).backgroundStrong.rgb());
}

TEST(LaneColumnScreens, ArchiveColumnHasNoPauseButton)
{
    Screens s(SessionLogSource::logArchive);
    save(s.grab(), QStringLiteral("column-archive.png"));
    EXPECT_TRUE(s.column->header()->pauseButton()->isHidden());
}

} // namespace
