#pragma once

#include "views/grid/LaneColumnPlaceholder.h"
#include "views/grid/LaneGridRenderToken.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;

struct LaneListScrollRestore;

// A live lane column as the grid holds it: the widget, how the grid passes it the values that
// change without rebuilding it, and how it reads and restores its list's position. Without the
// last two the grid uses the vertical scroll bar of the lane list it finds in the column.
struct LaneGridLiveColumn {
    QWidget *widget = nullptr;
    std::function<void(double)> setLogBottomInset;
    std::function<void(bool)> setDetailDrawerOpen;
    std::function<std::optional<double>()> listScrollOffset;
    std::function<void(const LaneListScrollRestore &)> restoreListScroll;
};

// Builds the live column of a lane, as a child of `parent`.
using LaneGridLiveColumnFactory
    = std::function<LaneGridLiveColumn(const QUuid &laneID, QWidget *parent)>;

// Where a lane's list stands when its column comes back to life.
struct LaneListScrollRestore {
    enum class Kind { top, offset, tail };
    Kind kind = Kind::top;
    double offset = 0;
    bool operator==(const LaneListScrollRestore &) const = default;
};

// A followed lane and an archive lane pinned to its tail come back at their tail (their newest
// rows came in while they were away); any other lane where the user left it, or at the top when
// it was never seen.
LaneListScrollRestore laneListScrollRestore(
    bool followed, bool pinnedToTail, std::optional<double> savedOffset);

// Puts `list` where `restore` says, and again when its rows arrive and its range grows, until
// the list moves for another reason (the user scrolls, or the list follows its own rules).
void restoreLaneListScroll(QAbstractScrollArea *list, const LaneListScrollRestore &restore);

// One column of the grid: the live lane column or its placeholder, with the divider on its
// trailing edge. The resize handle straddles that edge, so it belongs to the document view.
class LaneGridColumnRoot final : public QWidget {
    Q_OBJECT
public:
    // What the column last rendered; a pass with an equal token leaves the column alone. The
    // drawer's bottom inset is not part of it: it changes on every move of a drawer resize and
    // reaches the live column through its setter.
    struct Token {
        QUuid sessionID;
        LaneGridRenderToken::Column column;
        double viewportHeight = 0;
        bool detailDrawerOpen = false;
        bool operator==(const Token &) const = default;
    };

    explicit LaneGridColumnRoot(QWidget *parent = nullptr);
    ~LaneGridColumnRoot() override;

    bool isLive() const { return live.widget != nullptr; }
    QWidget *liveColumn() const { return live.widget; }
    // Where the live column's list stands; nothing without a live column or a list.
    std::optional<double> listScrollOffset() const;
    void restoreListScroll(const LaneListScrollRestore &restore);
    LaneColumnPlaceholder *placeholder() const { return placeholderView; }

    // Replaces what the column shows; the previous content is deleted.
    void showLive(LaneGridLiveColumn column);
    void showPlaceholder(const std::optional<LaneColumnPlaceholder::Lane> &lane);

    void setLogBottomInset(double inset);
    void setDetailDrawerOpen(bool open);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void dropContent();
    void layoutContent();

    LaneGridLiveColumn live;
    LaneColumnPlaceholder *placeholderView = nullptr;
    QWidget *divider;
    double logBottomInset = 0;
    bool detailDrawerOpen = false;
};
