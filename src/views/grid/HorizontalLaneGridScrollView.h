#pragma once

#include "views/grid/LaneGridColumnRoot.h"
#include "views/grid/LaneGridRenderToken.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class LaneResizeHandle;
class QWheelEvent;
class WindowViewModel;

// The input of one layout pass of the document view.
struct LaneGridDocumentConfiguration {
    WindowViewModel *session = nullptr;
    // Already materialised.
    LaneGridRenderToken token;
    LaneGridLiveColumnFactory makeLiveColumn;
    std::function<void(const QUuid &, double)> onResizePreview;
    std::function<void(const QUuid &, double)> onResizeEnded;
};

// The wide widget inside the grid that places the columns side by side by hand, one host per
// lane kept across passes, and each column's resize handle over its right edge.
class LaneGridDocumentView final : public QWidget {
    Q_OBJECT
public:
    explicit LaneGridDocumentView(QWidget *parent = nullptr);

    // Lays the columns out for one token at least `width` wide. A column whose entry, the
    // height and the drawer state are as in the last pass is not even compared further.
    void apply(const LaneGridDocumentConfiguration &configuration, double width);
    // Reaches every live column without a pass.
    void setLogBottomInset(double inset);

    LaneGridColumnRoot *hostFor(const QUuid &laneID) const;
    LaneResizeHandle *handleFor(const QUuid &laneID) const;
    qsizetype hostCount() const { return hosts.size(); }
    // How many times a host rendered a changed column, and how many live columns were built.
    int hostUpdateCount() const { return hostUpdates; }
    int liveColumnBuildCount() const { return liveBuilds; }
    // Where a lane's list stood when its column last left the live window.
    std::optional<double> savedScrollOffset(const QUuid &laneID) const;

private:
    struct ColumnHost {
        LaneGridColumnRoot *root = nullptr;
        LaneResizeHandle *handle = nullptr;
        std::optional<LaneGridColumnRoot::Token> rootToken;
    };

    void updateColumnHost(ColumnHost &host, const LaneGridRenderToken::Column &column,
        const LaneGridDocumentConfiguration &configuration);
    void makeLive(ColumnHost &host, const LaneGridRenderToken::Column &column,
        const LaneGridDocumentConfiguration &configuration);
    void rememberScroll(const QUuid &laneID, const ColumnHost &host);
    ColumnHost makeHost(const QUuid &laneID);
    void dropHost(const QUuid &laneID, ColumnHost &host);

    QHash<QUuid, ColumnHost> hosts;
    // The last pass's, which every handle reports through.
    std::function<void(const QUuid &, double)> onResizePreview;
    std::function<void(const QUuid &, double)> onResizeEnded;
    std::optional<LaneGridRenderToken> lastToken;
    QHash<QUuid, LaneGridRenderToken::Column> lastColumns;
    QHash<QUuid, double> scrollMemory;
    double logBottomInset = 0;
    int hostUpdates = 0;
    int liveBuilds = 0;
};

// The grid of lane columns: it scrolls sideways only and shows no scroll bars. Columns within
// 48 of what is visible, and columns being edited, are live; the others are placeholders, so a
// window of many lanes pays for the few that can be seen.
class HorizontalLaneGridScrollView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    HorizontalLaneGridScrollView(WindowViewModel &session, LaneGridLiveColumnFactory makeLiveColumn,
        QWidget *parent = nullptr);
    ~HorizontalLaneGridScrollView() override;

    // The grid around `widget`, if any.
    static HorizontalLaneGridScrollView *enclosing(const QWidget *widget);

    void setRenderToken(const LaneGridRenderToken &token);
    const std::optional<LaneGridRenderToken> &renderToken() const { return token; }
    // The drawer's inset: handed to the live columns at once, without a pass.
    void setLogBottomInset(double inset);

    // Off while a column is being resized: the grid then takes no wheel events.
    void setScrollEnabled(bool enabled) { scrollingAllowed = enabled; }
    bool allowsScrolling() const { return scrollingAllowed; }

    std::function<void(const QUuid &, double)> onResizePreview;
    std::function<void(const QUuid &, double)> onResizeEnded;

    double scrollOffsetX() const;
    void setScrollOffsetX(double offset);
    // Scrolls for a wheel event a lane list handed over (or one of the grid's own).
    void scrollByWheel(const QWheelEvent &event);

    // One render pass: materialise for what is visible now, lay the columns out, and report
    // the scroll offset when it moved.
    void syncDocument();
    int syncPassCount() const { return passes; }

    LaneGridDocumentView *documentView() const { return document; }

signals:
    // Only when the offset really changed.
    void scrollOffsetXChanged(double offset);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void scrollByPixels(double pixels);

    WindowViewModel &session;
    LaneGridLiveColumnFactory makeLiveColumn;
    LaneGridDocumentView *document;
    std::optional<LaneGridRenderToken> token;
    bool scrollingAllowed = true;
    bool syncing = false;
    bool resyncRequested = false;
    double reportedOffset = 0;
    double wheelRemainder = 0;
    int passes = 0;
};
