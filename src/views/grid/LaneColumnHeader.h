#pragma once

#include "base/Scheduler.h"
#include "model/LaneColorTokens.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QAbstractButton>
#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

class QAction;
class QToolButton;

// What a lane column's header shows, decided apart from its widgets.
struct LaneHeaderInputs {
    QString title;
    bool editing = false;
    bool archive = false; // the window reads a log archive
    bool followed = false; // the lane is in the window's follow set
    bool paused = false;
};

struct LaneHeaderState {
    QString title;
    bool editing = false;
    QString titleHelp;
    QString titleAccessibleName;
    // The pause button exists only outside editing in live and device windows.
    bool showsPause = false;
    QString pauseSymbol;
    QString pauseHelp;
    // While editing the follow button keeps its place but is invisible and inert.
    bool followVisible = true;
    bool followEngaged = false;
    QString followHelp;
    // The accent line under the header row.
    double accentLineOpacity = 0;
    // backgroundStrong rather than background behind the header.
    bool strongBackground = false;

    bool operator==(const LaneHeaderState &) const = default;
};

LaneHeaderState laneHeaderState(const LaneHeaderInputs &inputs);

// How the title pill is drawn.
struct LaneTitleButtonLook {
    QColor dot;
    QColor title;
    // "checkmark" while editing, else the text "Edit".
    bool checkmark = false;
    QColor affordance;
    double affordanceOpacity = 0;
    double backgroundOpacity = 0; // of the primary colour
    double glowOpacity = 0; // the outer glow; the inner one is 0.55 of it
    QColor glow;

    bool operator==(const LaneTitleButtonLook &) const = default;
};

LaneTitleButtonLook laneTitleButtonLook(const LaneColorTokens &tokens, bool editing,
    bool showsEditAffordance, bool hovered, Appearance appearance = Appearance::dark);

// How an icon button of the header is drawn. `broadcastGlow` is the pause broadcast's glow
// level, 0 to 1, as it animates; hovering counts as fully active.
struct LaneIconButtonLook {
    QColor symbol;
    FontWeight weight = FontWeight::medium;
    QColor fill;
    QColor glow;
    double glowOpacity = 0; // the outer glow; the inner one is 0.55 of it

    bool operator==(const LaneIconButtonLook &) const = default;
};

LaneIconButtonLook laneIconButtonLook(bool engaged, bool hovered, double broadcastGlow,
    const QColor &glowTint, const QColor &engagedAccent);

// The glow of a pause button after a pause-all or play-all that pulses: 0.1 s easing in, then
// 1.0 s easing out. The fade out starts when the 0.1 s wait that runs alongside the ease-in
// is over, so the glow peaks at 0.1 s.
namespace LanePulseGlow {
inline constexpr std::chrono::milliseconds rise{100};
inline constexpr std::chrono::milliseconds fall{1000};
inline constexpr std::chrono::milliseconds frame{16};
// The level `elapsed` after the pulse; 0 from 1.1 s on.
double level(std::chrono::microseconds elapsed);
} // namespace LanePulseGlow

// Runs the glow for each new pulse value on a scheduler, so that tests move its clock. A new
// value restarts the glow; a value below 1 ends it. The first value it is given (when its button
// comes on screen) is taken as already seen: a column scrolled into view after a pause-all does
// not flash.
class LanePulseGlowDriver final : public QObject {
    Q_OBJECT
public:
    LanePulseGlowDriver(Scheduler &scheduler, QObject *parent = nullptr);
    ~LanePulseGlowDriver() override;

    void setPulse(qint64 value);
    double level() const { return current; }
    bool isRunning() const { return tick.has_value(); }

signals:
    void levelChanged(double level);

private:
    void step();
    void stop();

    Scheduler &scheduler;
    std::optional<qint64> seen;
    Scheduler::TimePoint started{};
    std::optional<Scheduler::TaskID> tick;
    double current = 0;
};

// The title pill of a lane header: a dot in the lane's accent, the upper-cased title cut at its
// end, and the Edit or checkmark affordance.
class LaneHeaderTitleButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int pillHeight = 22;
    static constexpr int dotSize = 8;
    static constexpr int spacing = 8;
    static constexpr int padding = 8;
    static constexpr int affordanceWidth = 40;

    explicit LaneHeaderTitleButton(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const { return titleText; }
    void setTokens(const LaneColorTokens &tokens);
    void setEditing(bool editing);
    void setShowsEditAffordance(bool shows);
    bool isHovered() const { return hovered; }
    LaneTitleButtonLook look() const;
    // The title as drawn within the button's width.
    QString shownTitle() const;
    // Paints the button's glow into its parent, around the button's frame.
    void paintGlow(QPainter &parentPainter) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString titleText;
    LaneColorTokens tokens;
    bool editing = false;
    bool showsAffordance = false;
    bool hovered = false;
};

// A 22 × 22 icon button of the header (pause, follow). Invisible means transparent and inert,
// in its place.
class LaneHeaderIconButton final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int buttonSize = 22;
    static constexpr int symbolSize = 11;

    LaneHeaderIconButton(Scheduler &scheduler, QWidget *parent = nullptr);

    void setSymbol(const QString &systemName);
    QString symbol() const { return systemName; }
    void setHelp(const QString &help);
    void setVisibleInPlace(bool visible);
    bool isVisibleInPlace() const { return shown; }
    void setEngaged(bool engaged);
    bool isEngaged() const { return engaged; }
    void setColors(const QColor &glowTint, const QColor &engagedAccent);
    void setPauseBroadcastPulse(qint64 pulse);
    const LanePulseGlowDriver &glowDriver() const { return *glow; }
    LaneIconButtonLook look() const;
    // Paints the button's glow into its parent, around the button's frame.
    void paintGlow(QPainter &parentPainter) const;

    QSize sizeHint() const override { return {buttonSize, buttonSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString systemName;
    bool shown = true;
    bool engaged = false;
    bool hovered = false;
    QColor glowTint;
    QColor engagedAccent;
    LanePulseGlowDriver *glow;
};

// The header of a lane column: the 46-high row of the title pill, a gap of at least 4 and the
// pause, follow and actions buttons, then a 1-high accent line. It paints its background and,
// under its buttons, their glow, which reaches beyond their frames.
class LaneColumnHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int rowHeight = 46;
    static constexpr int lineHeight = 1;
    static constexpr int leadingPadding = 10;
    static constexpr int trailingPadding = 8;
    static constexpr int minimumGap = 4;
    static constexpr int buttonSpacing = 4;

    LaneColumnHeader(Scheduler &scheduler, QWidget *parent = nullptr);

    void setState(const LaneHeaderState &state);
    const LaneHeaderState &state() const { return shown; }
    void setTokens(const LaneColorTokens &tokens);
    void setPauseBroadcastPulse(qint64 pulse);
    bool isHeaderHovered() const { return hovered; }

    LaneHeaderTitleButton *titleButton() const { return title; }
    LaneHeaderIconButton *pauseButton() const { return pause; }
    LaneHeaderIconButton *followButton() const { return follow; }
    QToolButton *actionsButton() const { return actions; }
    QAction *duplicateAction() const { return duplicate; }
    QAction *deleteAction() const { return remove; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void titleClicked();
    void pauseClicked();
    void followClicked();
    void duplicateRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyHover();
    void layoutRow();

    LaneHeaderState shown;
    LaneColorTokens tokens;
    bool hovered = false;
    LaneHeaderTitleButton *title;
    LaneHeaderIconButton *pause;
    LaneHeaderIconButton *follow;
    QToolButton *actions;
    QAction *duplicate;
    QAction *remove;
};
