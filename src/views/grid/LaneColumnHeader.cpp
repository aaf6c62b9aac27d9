/*
 * Turns a lane's state into the look of its column header and draws it: a title pill, pause and
 * follow buttons, and an actions menu. Plain functions decide texts, colours and opacities, and
 * the widgets only store inputs, ask for their look and paint it. State enters through
 * LaneColumnHeader::setState, which hands it to the children and then places them by hand. The
 * header paints first, with its background and the glows of its buttons, so the buttons land on
 * top. Pause pulses go to a scheduler-driven animation whose level feeds back into the button's
 * look.
 */
#include "views/grid/LaneColumnHeader.h"

#include "model/LaneModel.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/Glow.h"
#include "views/style/Icons.h"
#include "views/style/PlainText.h"

#include <QAction>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// Editing hides both pause and follow, while an archive hides only pause. In an archive the follow
// button stays visible but never counts as engaged: with archive and followed both true, its help
// still reads "Follow mode".
LaneHeaderState laneHeaderState(const LaneHeaderInputs &in)
{
    LaneHeaderState s;
    s.title = in.title;
    s.editing = in.editing;
    s.titleHelp = in.editing ? QStringLiteral("Done editing lane") : QStringLiteral("Edit lane");
    s.titleAccessibleName = in.editing ? QStringLiteral("Done editing %1 lane").arg(in.title)
                                       : QStringLiteral("Edit %1 lane").arg(in.title);
    s.showsPause = !in.editing && !in.archive;
    // Symbol and help name what a click will do, not the present state, so a paused lane shows the
    // play symbol.
    s.pauseSymbol = in.paused ? QStringLiteral("play.fill") : QStringLiteral("pause.fill");
    s.pauseHelp = in.paused ? QStringLiteral("Resume lane") : QStringLiteral("Pause lane");
    s.followVisible = !in.editing;
    s.followEngaged = !in.archive && in.followed;
    s.followHelp
        = s.followEngaged ? QStringLiteral("Stop Follow mode") : QStringLiteral("Follow mode");
    s.accentLineOpacity = in.editing ? 0.55 : 0;
    s.strongBackground = in.editing;
    return s;
}

// The checkmark flag follows `editing` alone, but nothing of the affordance is seen unless
// `showsEditAffordance` is set too. The header keeps the two together by passing "editing or
// hovered" for the latter.
LaneTitleButtonLook laneTitleButtonLook(const LaneColorTokens &tokens, bool editing,
    bool showsEditAffordance, bool hovered, Appearance appearance)
{
    LaneTitleButtonLook look;
    look.dot = tokens.accent;
    look.title = hovered ? tokens.accentHover : tokens.foreground;
    look.checkmark = editing;
    if (appearance == Appearance::dark)
        look.affordance = QColor(Qt::white);
    else
        look.affordance
            = hovered ? ViewColors::color(NamedColor::primary, appearance) : tokens.foreground;
    look.affordanceOpacity = showsEditAffordance ? 1 : 0;
    look.backgroundOpacity = (editing || showsEditAffordance || hovered) ? 0.08 : 0;
    look.glowOpacity = hovered ? 0.32 : 0;
    look.glow = tokens.accent;
    return look;
}

namespace {

// Linear per channel, alpha included: an amount of 0 gives `from`, 1 gives `to`.
QColor mixed(const QColor &from, const QColor &to, double amount)
{
    const auto lerp = [amount](float a, float b) { return float(a + (b - a) * amount); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
        lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

// `active` drives the strength and `glow` the glow's colour. A button that is not engaged, at a
// broadcast level of 0.5 without hover, gets a symbol opacity of 0.735, a fill of 0.08 and a glow
// of 0.16, coloured halfway between tint and primary. Hover alone gives 0.92, 0.10 and 0.32 but
// leaves the glow in the lane's tint.
LaneIconButtonLook laneIconButtonLook(bool engaged, bool hovered, double broadcastGlow,
    const QColor &glowTint, const QColor &engagedAccent)
{
    const QColor primary = ViewColors::color(NamedColor::primary);
    const double glow = std::clamp(broadcastGlow, 0.0, 1.0);
    // Hovering is fully active; the broadcast glow fades the button in and out of it.
    const double active = hovered ? 1.0 : glow;
    LaneIconButtonLook look;
    look.weight = engaged ? FontWeight::semibold : FontWeight::medium;
    look.symbol = engaged ? engagedAccent : ViewColors::withOpacity(primary, 0.55 + 0.37 * active);
    look.fill = engaged ? ViewColors::withOpacity(engagedAccent, 0.22 + 0.06 * active)
                        : ViewColors::withOpacity(primary, 0.06 + 0.04 * active);
    look.glow = mixed(glowTint, primary, glow);
    look.glowOpacity = 0.32 * active;
    return look;
}

// Both halves are quadratic. At 50 ms the rise is half done and the level is 0.5 squared, 0.25. At
// 600 ms the fall is half done, its ease-out has covered 0.75, and the level is again 0.25. At
// exactly 100 ms the second branch takes over with no fading yet, which gives 1.
double LanePulseGlow::level(std::chrono::microseconds elapsed)
{
    using namespace std::chrono;
    if (elapsed < microseconds::zero())
        return 0;
    if (elapsed < rise) {
        static const QEasingCurve easeIn(QEasingCurve::InQuad);
        return easeIn.valueForProgress(duration<double>(elapsed) / duration<double>(rise));
    }
    const auto fading = elapsed - duration_cast<microseconds>(rise);
    if (fading >= fall)
        return 0;
    static const QEasingCurve easeOut(QEasingCurve::OutQuad);
    return 1.0 - easeOut.valueForProgress(duration<double>(fading) / duration<double>(fall));
}

LanePulseGlowDriver::LanePulseGlowDriver(Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , scheduler(scheduler)
{
}

// A pending tick would call step on a destroyed driver, so it is cancelled here. The scheduler is
// held by reference and must outlive the driver.
LanePulseGlowDriver::~LanePulseGlowDriver()
{
    if (tick)
        scheduler.cancel(*tick);
}

void LanePulseGlowDriver::setPulse(qint64 value)
{
    // The value is recorded before any early return, so each call is compared with the one just
    // before it, even when that one started no glow.
    const std::optional<qint64> before = std::exchange(seen, value);
    if (!before || *before == value)
        return;
    // Stopping first drops a running glow to 0 and removes its tick, so a restart never leaves two
    // chains of ticks going.
    stop();
    if (value < 1)
        return;
    started = scheduler.now();
    step();
}

void LanePulseGlowDriver::step()
{
    // The tick that led here has fired, so its ID is dropped before anything else. If the glow is
    // over, `tick` stays empty and isRunning turns false.
    tick.reset();
    const auto elapsed = scheduler.now() - started;
    const double level = LanePulseGlow::level(elapsed);
    if (level != current) {
        current = level;
        emit levelChanged(current);
    }
    // Checked after the level is sent out, so the last step still reports 0 and listeners do not
    // keep a faint glow.
    if (elapsed >= LanePulseGlow::rise + LanePulseGlow::fall)
        return;
    // A frame lands on the peak, so the glow reaches its full strength.
    Scheduler::Duration next = LanePulseGlow::frame;
    // With steps exactly on time, the one at 96 ms waits 4 ms instead of 16 and so lands on 100
    // ms.
    if (elapsed < LanePulseGlow::rise)
        next = std::min(next, Scheduler::Duration(LanePulseGlow::rise) - elapsed);
    tick = scheduler.schedule(next, this, [this] { step(); });
}

void LanePulseGlowDriver::stop()
{
    if (tick)
        scheduler.cancel(*std::exchange(tick, std::nullopt));
    // Listeners hear of the drop only if there was a glow to end, which spares a repaint
    // otherwise.
    if (current != 0) {
        current = 0;
        emit levelChanged(current);
    }
}

namespace {

const int glowReach = int(Glow::reach(Glow::wide.radius));

// The glow of a control's frame at `opacity` of its full strength (the glow cache draws both
// layers at their own opacities). The strength is stepped, so an animated glow reuses a few
// cached pixmaps instead of blurring at every frame.
void paintFrameGlow(QPainter &painter, const QRect &frame, const QColor &color, double opacity)
{
    // 0.32 is the full glow opacity of both look functions, so this maps it to 1 and rounds to
    // sixteenths. An opacity of 0.1 becomes 0.3125, or 5/16, while 0.008 rounds to 0 and draws
    // nothing.
    const double strength = std::round(std::clamp(opacity / 0.32, 0.0, 1.0) * 16) / 16;
    if (strength <= 0)
        return;
    QColor tint = color;
    tint.setAlphaF(float(color.alphaF() * strength));
    GlowCache::shared().paint(painter, QRectF(frame), 4, tint);
}

} // namespace

// --- the title pill ---

LaneHeaderTitleButton::LaneHeaderTitleButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setFont(TextStyles::font(TextStyle::caption, FontWeight::semibold));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void LaneHeaderTitleButton::setTitle(const QString &title)
{
    if (titleText == title)
        return;
    titleText = title;
    updateGeometry();
    update();
}

void LaneHeaderTitleButton::setTokens(const LaneColorTokens &value)
{
    if (tokens == value)
        return;
    tokens = value;
    update();
}

void LaneHeaderTitleButton::setEditing(bool value)
{
    if (editing == value)
        return;
    editing = value;
    update();
}

void LaneHeaderTitleButton::setShowsEditAffordance(bool value)
{
    if (showsAffordance == value)
        return;
    showsAffordance = value;
    update();
}

LaneTitleButtonLook LaneHeaderTitleButton::look() const
{
    return laneTitleButtonLook(tokens, editing, showsAffordance, hovered);
}

namespace {

QFont affordanceFont(bool checkmark)
{
    return TextStyles::font(
        TextStyle::caption, checkmark ? FontWeight::semibold : FontWeight::medium);
}

} // namespace

// The affordance's 40 is always counted, shown or not, so the pill keeps its width when hover or
// editing changes. Rounding up matters as well: a text 50.3 wide gives 123, which leaves
// shownTitle 51 and the title uncut.
QSize LaneHeaderTitleButton::sizeHint() const
{
    const double text = QFontMetricsF(font()).horizontalAdvance(titleText.toUpper());
    return {int(std::ceil(2 * padding + dotSize + spacing + text + affordanceWidth)), pillHeight};
}

QSize LaneHeaderTitleButton::minimumSizeHint() const
{
    return {2 * padding + dotSize + spacing + affordanceWidth, pillHeight};
}

// The room is what remains after the fixed parts, which take 72. A pill narrower than that would
// make it negative, hence the floor at 0.
QString LaneHeaderTitleButton::shownTitle() const
{
    const int room = width() - (2 * padding + dotSize + spacing + affordanceWidth);
    return QFontMetricsF(font()).elidedText(titleText.toUpper(), Qt::ElideRight, std::max(room, 0));
}

void LaneHeaderTitleButton::paintEvent(QPaintEvent *)
{
    const LaneTitleButtonLook l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (l.backgroundOpacity > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewColors::color(NamedColor::primary, l.backgroundOpacity));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    const double midY = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.dot);
    painter.drawEllipse(QRectF(padding, midY - dotSize / 2.0, dotSize, dotSize));

    const QString text = shownTitle();
    const double textX = padding + dotSize + spacing;
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(text);
    painter.setFont(font());
    painter.setPen(l.title);
    painter.drawText(QRectF(textX, 0, textWidth + 1, height()),
        Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);

    if (l.affordanceOpacity <= 0)
        return;
    // The affordance follows the drawn text directly rather than the pill's right edge, so it
    // moves with the length of the shown title.
    const QRectF affordance(textX + textWidth, 0, affordanceWidth, height());
    painter.setOpacity(l.affordanceOpacity);
    if (l.checkmark) {
        QRectF icon(0, 0, 10, 10);
        icon.moveCenter(affordance.center());
        IconCache::shared().paint(painter, icon, "checkmark", l.affordance);
    } else {
        painter.setFont(affordanceFont(false));
        painter.setPen(l.affordance);
        painter.drawText(affordance, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("Edit"));
    }
}

// A widget's own painting is clipped to its frame, so the glow has to be drawn by the parent, in
// the parent's coordinates. That is why geometry() is used here and not rect().
void LaneHeaderTitleButton::paintGlow(QPainter &parentPainter) const
{
    const LaneTitleButtonLook l = look();
    paintFrameGlow(parentPainter, geometry(), l.glow, l.glowOpacity);
}

void LaneHeaderTitleButton::enterEvent(QEnterEvent *event)
{
    hovered = true;
    update();
    // The glow belongs to the parent's painting, so updating the button alone would not make it
    // appear.
    if (parentWidget())
        parentWidget()->update();
    QAbstractButton::enterEvent(event);
}

void LaneHeaderTitleButton::leaveEvent(QEvent *event)
{
    hovered = false;
    update();
    if (parentWidget())
        parentWidget()->update();
    QAbstractButton::leaveEvent(event);
}

// --- the icon buttons ---

LaneHeaderIconButton::LaneHeaderIconButton(Scheduler &scheduler, QWidget *parent)
    : QAbstractButton(parent)
    , glow(new LanePulseGlowDriver(scheduler, this))
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each level repaints the button and only the strip of the parent that the glow can reach, as
    // this runs for every animation frame.
    connect(glow, &LanePulseGlowDriver::levelChanged, this, [this] {
        update();
        if (parentWidget())
            parentWidget()->update(
                geometry().adjusted(-glowReach, -glowReach, glowReach, glowReach));
    });
}

void LaneHeaderIconButton::setSymbol(const QString &name)
{
    if (systemName == name)
        return;
    systemName = name;
    update();
}

void LaneHeaderIconButton::setHelp(const QString &help)
{
    if (toolTip() != help)
        setToolTip(help);
    if (accessibleName() != help)
        setAccessibleName(help);
}

// Unlike hiding the widget, this keeps its slot in the row. paintEvent and paintGlow both return
// early while `shown` is false.
void LaneHeaderIconButton::setVisibleInPlace(bool visible)
{
    if (shown == visible)
        return;
    shown = visible;
    // Inert in its place: no clicks and no hover while invisible.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    setEnabled(visible);
    if (!visible)
        hovered = false;
    update();
}

void LaneHeaderIconButton::setEngaged(bool value)
{
    if (engaged == value)
        return;
    engaged = value;
    update();
}

void LaneHeaderIconButton::setColors(const QColor &tint, const QColor &accent)
{
    if (glowTint == tint && engagedAccent == accent)
        return;
    glowTint = tint;
    engagedAccent = accent;
    update();
}

void LaneHeaderIconButton::setPauseBroadcastPulse(qint64 pulse)
{
    glow->setPulse(pulse);
}

LaneIconButtonLook LaneHeaderIconButton::look() const
{
    return laneIconButtonLook(engaged, hovered, glow->level(), glowTint, engagedAccent);
}

void LaneHeaderIconButton::paintEvent(QPaintEvent *)
{
    if (!shown)
        return;
    const LaneIconButtonLook l = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.fill);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    QRectF icon(0, 0, symbolSize, symbolSize);
    icon.moveCenter(QRectF(rect()).center());
    IconCache::shared().paint(painter, icon, systemName, l.symbol);
}

void LaneHeaderIconButton::paintGlow(QPainter &parentPainter) const
{
    if (!shown)
        return;
    const LaneIconButtonLook l = look();
    paintFrameGlow(parentPainter, geometry(), l.glow, l.glowOpacity);
}

void LaneHeaderIconButton::enterEvent(QEnterEvent *event)
{
    // The hover is noted only while the button is shown, which matches setVisibleInPlace clearing
    // it.
    if (shown) {
        hovered = true;
        update();
        if (parentWidget())
            parentWidget()->update();
    }
    QAbstractButton::enterEvent(event);
}

void LaneHeaderIconButton::leaveEvent(QEvent *event)
{
    hovered = false;
    update();
    if (parentWidget())
        parentWidget()->update();
    QAbstractButton::leaveEvent(event);
}

// --- the header ---

LaneColumnHeader::LaneColumnHeader(Scheduler &scheduler, QWidget *parent)
    : QWidget(parent)
    , title(new LaneHeaderTitleButton(this))
    , pause(new LaneHeaderIconButton(scheduler, this))
    , follow(new LaneHeaderIconButton(scheduler, this))
    , actions(new QToolButton(this))
{
    setAttribute(Qt::WA_Hover);
    // The column decides the width: the hint is ignored sideways, and the minimum width is 0. Only
    // the height is fixed.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    follow->setSymbol(QStringLiteral("arrow.down.left"));

    actions->setAutoRaise(true);
    actions->setPopupMode(QToolButton::InstantPopup);
    actions->setToolButtonStyle(Qt::ToolButtonIconOnly);
    actions->setFocusPolicy(Qt::NoFocus);
    actions->setFixedSize(LaneHeaderIconButton::buttonSize, LaneHeaderIconButton::buttonSize);
    actions->setIconSize(QSize(12, 12));
    actions->setIcon(QIcon(IconCache::shared().pixmap(
        "ellipsis", QSizeF(12, 12), devicePixelRatioF(), QColor(Qt::white))));
    actions->setToolTip(QStringLiteral("Lane actions"));
    actions->setAccessibleName(QStringLiteral("Lane actions"));
    // No menu indicator: the ellipsis alone.
    actions->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"
                       "QToolButton::menu-indicator { image: none; width: 0; }"));
    // setMenu does not take ownership, so the menu is made a child of the button, which deletes
    // it.
    auto *menu = new QMenu(actions);
    duplicate = menu->addAction(QStringLiteral("Duplicate"));
    remove = menu->addAction(QStringLiteral("Delete"));
    actions->setMenu(menu);

    connect(title, &QAbstractButton::clicked, this, &LaneColumnHeader::titleClicked);
    connect(pause, &QAbstractButton::clicked, this, &LaneColumnHeader::pauseClicked);
    connect(follow, &QAbstractButton::clicked, this, &LaneColumnHeader::followClicked);
    connect(duplicate, &QAction::triggered, this, &LaneColumnHeader::duplicateRequested);
    connect(remove, &QAction::triggered, this, &LaneColumnHeader::deleteRequested);
    // Gives the children symbols, help texts and places before a caller sets a real state.
    setState(laneHeaderState({}));
}

void LaneColumnHeader::setState(const LaneHeaderState &state)
{
    // As long as both titles are null, a state is applied even if it equals the stored one. After
    // that, an equal state is skipped.
    const bool first = title->title().isNull() && shown.title.isNull();
    if (!first && shown == state)
        return;
    shown = state;
    title->setTitle(state.title);
    title->setEditing(state.editing);
    ViewText::setToolTipIfChanged(title, state.titleHelp);
    if (title->accessibleName() != state.titleAccessibleName)
        title->setAccessibleName(state.titleAccessibleName);
    pause->setVisible(state.showsPause);
    pause->setSymbol(state.pauseSymbol);
    pause->setHelp(state.pauseHelp);
    follow->setVisibleInPlace(state.followVisible);
    follow->setEngaged(state.followEngaged);
    follow->setHelp(state.followHelp);
    applyHover();
    // No layout manager watches the children, so the row must be placed again here. It comes after
    // the title and `shown` are set, since both decide the widths.
    layoutRow();
    update();
}

void LaneColumnHeader::setTokens(const LaneColorTokens &value)
{
    if (tokens == value)
        return;
    tokens = value;
    title->setTokens(tokens);
    // The hover accent serves as the engaged colour, the plain accent as the glow tint.
    pause->setColors(tokens.accent, tokens.accentHover);
    follow->setColors(tokens.accent, tokens.accentHover);
    update();
}

void LaneColumnHeader::setPauseBroadcastPulse(qint64 pulse)
{
    pause->setPauseBroadcastPulse(pulse);
}

QSize LaneColumnHeader::sizeHint() const
{
    return {int(LaneModel::standardWidth), rowHeight + lineHeight};
}

QSize LaneColumnHeader::minimumSizeHint() const
{
    return {0, rowHeight + lineHeight};
}

void LaneColumnHeader::applyHover()
{
    // Called from both setState and the hover events, so the affordance stays up while editing
    // even after the pointer leaves.
    title->setShowsEditAffordance(shown.editing || hovered);
}

void LaneColumnHeader::enterEvent(QEnterEvent *event)
{
    hovered = true;
    applyHover();
    QWidget::enterEvent(event);
}

void LaneColumnHeader::leaveEvent(QEvent *event)
{
    hovered = false;
    applyHover();
    QWidget::leaveEvent(event);
}

void LaneColumnHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRow();
}

void LaneColumnHeader::layoutRow()
{
    // Trailing buttons first: they keep their size, the title takes what is left.
    const int top = (rowHeight - LaneHeaderIconButton::buttonSize) / 2;
    // At a width of 300 the actions button lands at 270, follow at 244 and pause at 218. The title
    // then has 218 - 4 - 10 = 204. Without pause it has 230, but an invisible follow button still
    // takes its place.
    int x = width() - trailingPadding - LaneHeaderIconButton::buttonSize;
    actions->move(x, top);
    x -= buttonSpacing + LaneHeaderIconButton::buttonSize;
    follow->move(x, top);
    if (shown.showsPause) {
        x -= buttonSpacing + LaneHeaderIconButton::buttonSize;
        pause->move(x, top);
    }
    const int room = x - minimumGap - leadingPadding;
    // The title gets its hinted width at most, and 0 when the buttons leave no room. The inner max
    // keeps the upper bound from falling below the lower one, which std::clamp does not allow.
    const int titleWidth = std::clamp(title->sizeHint().width(), 0, std::max(room, 0));
    title->setGeometry(leadingPadding, (rowHeight - LaneHeaderTitleButton::pillHeight) / 2,
        titleWidth, LaneHeaderTitleButton::pillHeight);
    pause->resize(LaneHeaderIconButton::buttonSize, LaneHeaderIconButton::buttonSize);
    follow->resize(LaneHeaderIconButton::buttonSize, LaneHeaderIconButton::buttonSize);
}

void LaneColumnHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), shown.strongBackground ? tokens.backgroundStrong : tokens.background);
    // The line lies just below the row, at y 46, and the background fill above already covers it
    // when its opacity is 0.
    if (shown.accentLineOpacity > 0)
        painter.fillRect(QRect(0, rowHeight, width(), lineHeight),
            ViewColors::withOpacity(tokens.accent, shown.accentLineOpacity));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    title->paintGlow(painter);
    if (pause->isVisible())
        pause->paintGlow(painter);
    follow->paintGlow(painter);
}
