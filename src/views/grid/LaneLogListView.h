#pragma once

#include "base/Scheduler.h"
#include "session/WindowViewModel.h"
#include "views/grid/LaneLogListRules.h"
#include "views/grid/LogRow.h"
#include "views/grid/RowStore.h"

#include <QAbstractScrollArea>
#include <QUuid>

#include <optional>

class LogRowStyleSource;
class LaneBaseFilterPrompt;

// One lane's list of log rows: the list area of the lane's column.
//
// The rows are the lane's display rows, held in a row store that follows the session's row
// deltas, so a batch costs the rows it brought; heights are measured for the rows near the
// viewport only and summed in an index; only the rows in view are painted. The list follows the
// lane's newest row while the lane is followed, tells the session when the user scrolls into or
// away from the tail, pages an archive lane at its edges and reports which rows it shows. Its
// scroll indicator is drawn in the trailing 12 pixels and dragged there.
//
// Scroll requests from the session (the lane's and the window's tail tokens, the pin token) are
// carried out once the rows of the same change are in, as the session raises some of them just
// before it hands over the rows.
class LaneLogListView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    LaneLogListView(WindowViewModel &model, const QUuid &laneID, LogRowStyleSource &styles,
        QWidget *parent = nullptr);
    ~LaneLogListView() override;

    QUuid laneID() const { return lane; }

    // The detail drawer's height over the list: the list moves up by it inside its own bounds,
    // so its newest rows stay just above the drawer, and its size and scroll position stay as
    // they are.
    void setBottomInset(double inset);
    double bottomInset() const { return inset; }

    // Whether the pointer is over the lane's column; the list's own hovering counts as well.
    void setLaneHovered(bool hovered);

    // Moves the list as the user's own scrolling does (wheel, keys and strip end here).
    void scrollToOffsetByUser(double offset);

    // --- what the list shows, for the column and the tests ---
    std::optional<LaneScrollGeometry> scrollGeometry() const { return reported; }
    bool isProgrammaticScroll() const { return programmatic; }
    double scrollChromeOpacity() const;
    bool isScrollChromeDragging() const { return dragging; }
    const RowStore &rowStore() const { return store; }
    LaneLogListRules::EmptyState emptyState() const { return empty; }
    bool showsBaseFilterPrompt() const;
    std::optional<LaneArchiveLoadKind> loadingKind() const { return loading; }
    // The first and last rows at least a tenth in view.
    std::optional<std::pair<QString, QString>> visibleRowIDs() const { return visibleIDs; }
    int paintCount() const { return paints; }
    // Where `row` lies in the viewport (the rows are the full width less the strip).
    QRectF rowRect(qsizetype row) const;

signals:
    // The "Set base filter" prompt was clicked; the column takes focus away from its search.
    void baseFilterPromptActivated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    enum class Anchor { top, bottom };
    struct ScrollRequest {
        // The target row; none for the lane's newest row, looked up when the request is run.
        std::optional<QString> eventID;
        Anchor anchor = Anchor::bottom;
        bool animated = false;
    };
    struct Animation {
        double from = 0;
        double to = 0;
        Scheduler::TimePoint start;
    };

    const LaneModel *laneModel() const;
    bool isArchiveWindow() const;
    bool isFollowed() const;
    // Whether a followed live list sits at its tail, where changes of its rows keep it.
    bool keepsToTail() const;
    double viewportHeight() const;
    double rowWidth() const;

    void syncRows(const RowDiff &announced);
    void laneChanged(WindowViewModel::LaneChanges what);
    // Takes the style, width and timestamp format; a change of any of them stales every height.
    void refreshLayoutKey();
    void layoutChanged();
    void measureRow(qsizetype row);
    void measureNearViewport();
    void clampOffset();
    double maximumOffset() const;
    // Compares the list's geometry with the last report and runs the follow, pin, paging and
    // indicator rules; then records the rows in view, from the geometry just stored.
    void reportGeometry();
    void runFollowActions(LaneLogListRules::FollowActions actions, const LaneScrollGeometry &now);
    void recordVisibleRows();
    std::optional<std::pair<qsizetype, qsizetype>> visibleRange() const;

    void requestScroll(ScrollRequest request);
    void runPendingScroll();
    void scrollTo(qsizetype row, Anchor anchor, bool animated);
    void animationTick();
    void stopAnimation();
    void setOffset(double value);

    void refreshStates();
    void refreshLoading();
    void spinnerTick();
    void restartFade();
    void cancelFade();
    void fadeTick();
    void selectRow(qsizetype row, bool toggle);
    void moveSelection(int step);
    void revealRow(qsizetype row);
    qsizetype rowAtViewportY(double y) const;
    std::optional<QString> selectedID() const;

    void paintEmptyState(QPainter &painter);
    void paintLoadingIndicator(QPainter &painter, QPointF centre);
    void paintScrollStrip(QPainter &painter);

    WindowViewModel &model;
    const QUuid lane;
    LogRowStyleSource &styles;
    Scheduler &scheduler;

    RowStore store;
    LogRowStylePtr style;
    TimestampFormat format = TimestampFormat::Time;
    double width = 0;
    quint64 layoutStamp = 1;
    double estimatedHeight = 30;

    double offset = 0;
    double inset = 0;
    std::optional<LaneScrollGeometry> reported;
    bool programmatic = false;
    // Set while the user's own input moves the list.
    bool byUser = false;
    // Set while the report of a move that kept a followed list at its tail is made.
    bool anchoredToTail = false;
    std::optional<ScrollRequest> pendingScroll;
    std::optional<Scheduler::TaskID> pendingScrollTask;
    std::optional<Animation> animation;
    std::optional<Scheduler::TaskID> animationTask;
    qint64 pinToken = 0;
    std::optional<std::pair<QString, QString>> visibleIDs;

    LaneLogListRules::EmptyState empty = LaneLogListRules::EmptyState::noLogs;
    std::optional<QString> errorText;
    std::optional<LaneArchiveLoadKind> loading;
    std::optional<Scheduler::TaskID> spinnerTask;
    int spinnerPhase = 0;
    LaneBaseFilterPrompt *prompt = nullptr;

    double restingOpacity = 0;
    std::optional<Scheduler::TaskID> fadeTask;
    std::optional<Scheduler::TimePoint> fadeStart;
    bool listHovered = false;
    bool columnHovered = false;
    bool dragging = false;
    int paints = 0;
};
