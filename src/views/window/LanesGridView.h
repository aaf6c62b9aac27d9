#pragma once

#include "base/Scheduler.h"
#include "session/WindowViewModel.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class AppCoordinator;
class AppSettings;
class QLabel;
class QToolButton;
class SheetHost;
struct LaneGridLiveColumn;

// A log window's whole content: from top to bottom the top bar section (the top row and the
// lane pills strip, then a divider), the lane grid with the add-lane tile right of the last
// column and the detail drawer overlaid at its bottom, a divider, and the status footer (the
// Details toggle, then the window's save error or the footer advice).
//
// The slots are filled by one builder each (buildTopBar, buildPills, buildGrid, buildDrawer,
// buildFooterAdvice); a slot's widget talks to this view through the public state below.
class LanesGridView final : public QWidget {
    Q_OBJECT
public:
    LanesGridView(WindowViewModel &session, AppCoordinator &coordinator, AppSettings &settings,
        QWidget *parent = nullptr);
    ~LanesGridView() override;

    QUuid windowSessionID() const { return windowID; }
    WindowViewModel &session() const { return model; }

    // --- the drawer ---
    bool isLogDetailDrawerOpen() const { return drawerOpen; }
    void setLogDetailDrawerOpen(bool open);
    // The stored height, before it is fitted to the window.
    double logDetailDrawerHeight() const { return drawerHeight; }
    // The resize handle reports every height here.
    void setLogDetailDrawerHeight(double height);
    double drawerMaximumHeight() const;
    // The height the drawer is shown at.
    double drawerEffectiveHeight() const;
    // The entry the drawer shows: the pinned one while it resolves, else the selection.
    std::optional<WindowViewModel::SelectedDetail> detailDrawerSelection() const;

    // --- the grid ---
    double gridScrollOffsetX() const { return scrollOffsetX; }
    void setGridScrollOffsetX(double offset);
    struct ResizePreview {
        QUuid laneID;
        double width = 0;
        bool operator==(const ResizePreview &) const = default;
    };
    const std::optional<ResizePreview> &resizePreview() const { return preview; }
    void onResizePreview(const QUuid &laneID, double width);
    void onResizeEnded(const QUuid &laneID, double width);

    // --- the base filter sheet ---
    bool isBaseFilterSheetShown() const { return baseFilterSheet != nullptr; }

signals:
    // The drawer's selection or height moved; the drawer reads them again.
    void detailDrawerChanged();
    // The grid's document width, scroll offset or resize preview moved.
    void gridGeometryChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class GridRegion;

    // The slots.
    QWidget *buildTopBar();
    QWidget *buildPills();
    QWidget *buildGrid();
    LaneGridLiveColumn makeLaneColumn(const QUuid &laneID, QWidget *parent);
    QWidget *buildDrawer();
    QWidget *buildFooterAdvice();
    QWidget *buildAddLaneTile();

    QWidget *buildTopBarSection();
    QWidget *buildFooter();
    void onOpenBaseFilterSheet();
    void baseFilterSheetClosed();

    void pinDetailSelection();
    void drawerToggled();
    void windowHeightChanged();
    void refreshFooter();
    double currentDocumentWidth() const;
    void scheduleFollowUpRescroll();
    SheetHost *sheetHost() const;

    WindowViewModel &model;
    AppCoordinator &coordinator;
    AppSettings &settings;
    QUuid windowID;
    Scheduler *scheduler;

    bool drawerOpen = false;
    double drawerHeight = 220;
    double lastDrawerMaximum = -1;
    std::optional<QUuid> pinnedDetailLaneID;
    std::optional<QString> pinnedDetailEventID;
    double scrollOffsetX = 0;
    std::optional<ResizePreview> preview;
    std::optional<Scheduler::TaskID> rescrollTask;
    QWidget *baseFilterSheet = nullptr;

    QWidget *strip = nullptr;
    GridRegion *gridRegion = nullptr;
    QToolButton *detailsToggle = nullptr;
    QLabel *saveErrorLabel = nullptr;
    QWidget *adviceSlot = nullptr;
    QWidget *footerLeading = nullptr;
};

// Asks the update coordinator's updater, when there is one, to check for updates.
void checkForUpdates();
