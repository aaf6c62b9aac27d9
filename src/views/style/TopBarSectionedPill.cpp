/*
 * Draws a two-part pill and wraps it in a button. TopBarSectionedUtilityPillContent measures and
 * paints a title section, a divider and a detail. The detail is either one line of text or a row
 * of slices built from TextRun pieces. Measuring and painting walk the same constants and fonts,
 * so a change to one side has to be matched in the other. The button keeps a content object, adds
 * its live hover and press state in content(), and uses that copy for both size hints and
 * painting. Its setters and events feed two side effects, the hover glow and the setup pulse,
 * through refreshLook() and updatePulse().
 */
#include "views/style/TopBarSectionedPill.h"

#include "views/style/Glow.h"
#include "views/style/Icons.h"
#include "views/style/TextStyles.h"
#include "views/style/TopBarButtonStyles.h"
#include "views/style/ViewColors.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr qreal padding = TopBarMetrics::horizontalPadding;
// Added once at the right end of the detail, after its normal padding. detailLineWidth(),
// paintDetailLine() and fullDetailWidth() all count it, so they have to change together.
constexpr qreal trailingExtra = 2;
constexpr qreal titleIconSpacing = 5;
constexpr qreal chevronSpacing = 4;
constexpr qreal chevronSize = 8;
constexpr qreal dividerWidth = 1;

QFont titleFont()
{
    return TextStyles::font(TextStyle::caption, FontWeight::semibold);
}

QFont detailFont()
{
    return TextStyles::font(TextStyle::caption, FontWeight::medium);
}

// The opacity multiplies the primary colour's own alpha instead of replacing it: in the dark
// appearance 0.5 gives 0.85 * 0.5 = 0.425.
QColor primary(double opacity)
{
    return ViewColors::color(NamedColor::primary, opacity);
}

// Adds up the runs one by one because paint() also draws and advances them one by one; measuring
// the joined string could differ through kerning at the seams.
qreal runsWidth(const QFontMetricsF &metrics, const QList<TextRun> &runs)
{
    qreal width = 0;
    for (const TextRun &run : runs)
        width += metrics.horizontalAdvance(run.text);
    return width;
}

// A rounded rectangle with only the corners of one side rounded.
QPainterPath sideRounded(const QRectF &rect, qreal radius, bool leftSide)
{
    QPainterPath rounded;
    rounded.addRoundedRect(rect, radius, radius);
    QPainterPath square;
    const qreal half = rect.width() / 2;
    square.addRect(leftSide ? rect.adjusted(half, 0, 0, 0) : rect.adjusted(0, 0, -half, 0));
    return rounded.united(square);
}

void paintDivider(QPainter &painter, qreal x, const QRectF &rect)
{
    painter.fillRect(QRectF(x, rect.top(), dividerWidth, rect.height()),
        primary(TopBarSectionedPillStyle::sliceDividerOpacity));
}

// Returns null when the detail holds a placeholder or a value. The pointer refers into the
// detail's own content, so use it only while that detail is alive and unchanged.
const QList<BaseFilterNavSummary::Slice> *slicesOf(const BaseFilterNavDetail &detail)
{
    const auto *slices = std::get_if<BaseFilterNavDetail::FilterSlices>(&detail.content());
    return slices ? &slices->slices : nullptr;
}

// Placeholder and value texts are taken as stored; other content, such as slices, falls back to
// its plain text.
QString lineTextOf(const BaseFilterNavDetail &detail)
{
    if (const auto *p = std::get_if<BaseFilterNavDetail::Placeholder>(&detail.content()))
        return p->text;
    if (const auto *v = std::get_if<BaseFilterNavDetail::Value>(&detail.content()))
        return v->text;
    return detail.plainText();
}

// The width at which paintDetailLine() has exactly enough room for the text. A 50 wide text needs
// 10 + 50 + 10 + 2 = 72, or 84 with the chevron and its spacing.
qreal detailLineWidth(const QString &text, bool chevron)
{
    return padding + QFontMetricsF(detailFont()).horizontalAdvance(text)
        + (chevron ? chevronSpacing + chevronSize : 0) + padding + trailingExtra;
}

// Draws one detail line in `rect`: the text cut at the tail to leave room for the chevron.
void paintDetailLine(
    QPainter &painter, const QRectF &rect, const QString &text, double opacity, bool chevron)
{
    const QColor color = primary(opacity);
    const QFontMetricsF metrics(detailFont());
    // The reverse of detailLineWidth(): what remains for text once padding, the trailing extra and
    // the chevron are taken off. It goes negative in a very narrow section, hence the clamps to 0
    // below.
    const qreal room
        = rect.width() - 2 * padding - trailingExtra - (chevron ? chevronSpacing + chevronSize : 0);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(room, 0));
    painter.setFont(detailFont());
    painter.setPen(color);
    const qreal x = rect.left() + padding;
    painter.drawText(QRectF(x, rect.top(), std::max<qreal>(room, 0), rect.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (chevron) {
        // The chevron follows the text as actually shown, not the section's right edge. It
        // therefore stays next to a short text and moves left with a cut one.
        const qreal chevronX = x + metrics.horizontalAdvance(shown) + chevronSpacing;
        IconCache::shared().paint(painter,
            QRectF(std::round(chevronX), std::round(rect.center().y() - chevronSize / 2),
                chevronSize, chevronSize),
            u"chevron.down", color);
    }
}

} // namespace

double BaseFilterNavSliceText::labelOpacity(bool hovered)
{
    return hovered ? 0.62 : 0.52;
}

double BaseFilterNavSliceText::valueOpacity(bool hovered)
{
    return hovered ? 0.96 : 0.88;
}

// The joiner is a run of its own so that it can take the label's opacity. Values A and B give
// three runs: "A", " or ", "B". Hover changes opacities but not texts, so it does not change the
// measured width.
QList<TextRun> BaseFilterNavSliceText::valuesText(
    const BaseFilterNavSummary::Slice &slice, bool hovered)
{
    QList<TextRun> runs;
    for (qsizetype i = 0; i < slice.values.size(); ++i) {
        if (i > 0)
            runs.append({QStringLiteral(" or "), labelOpacity(hovered)});
        runs.append({slice.values[i], valueOpacity(hovered)});
    }
    return runs;
}

// The space after the label belongs to the label's run, so no separate gap is needed when
// measuring or painting. A slice without values still gives this one run.
QList<TextRun> BaseFilterNavSliceText::runs(const BaseFilterNavSummary::Slice &slice, bool hovered)
{
    QList<TextRun> result{{slice.label + u' ', labelOpacity(hovered)}};
    result.append(valuesText(slice, hovered));
    return result;
}

// Builds the same wording as runs() for assistive technology, with commas where the pill draws
// dividers, as in "Level error or fault, App Mail".
QString BaseFilterNavSliceRow::accessibilityLabel(const QList<BaseFilterNavSummary::Slice> &slices)
{
    QStringList parts;
    for (const auto &slice : slices)
        parts.append(slice.label + u' ' + slice.values.join(QStringLiteral(" or ")));
    return parts.join(QStringLiteral(", "));
}

// Press wins over hover. The title's fill is derived from the detail's, so the ratio between them
// holds in each state: at rest 0.08 and 0.092, hovered 0.1 and 0.115, pressed 0.12 and 0.138.
TopBarSectionedPillStyle::SectionFills TopBarSectionedPillStyle::sectionFills(
    bool hovered, bool pressed)
{
    const double detail = pressed ? 0.12 : hovered ? 0.1 : 0.08;
    return {detail * 1.15, detail};
}

double TopBarSectionedPillStyle::titleOpacity(bool hovered)
{
    return hovered ? 0.88 : 0.74;
}

// Also used for slices that have collapsed to a plain line; they count as values here, so label
// and values then share one opacity.
double TopBarSectionedPillStyle::detailLineOpacity(const BaseFilterNavDetail &detail, bool hovered)
{
    if (std::holds_alternative<BaseFilterNavDetail::Placeholder>(detail.content()))
        return hovered ? 0.72 : 0.52;
    return hovered ? 0.96 : 0.88;
}

// Folds the progress into a triangle that rises to 1 at the midpoint and falls back, then eases
// it. Progress 0 gives 0.28, 0.25 gives 0.565, 0.5 gives 0.85.
double TopBarSectionedPillStyle::setupPromptBorderOpacity(double progress)
{
    // Built once on first use, since the border asks for it on each frame of the pulse.
    static const QEasingCurve easeInOut = [] {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return curve;
    }();
    // Keeps only the fractional part, so progress 1 equals progress 0 and the loop restarts
    // without a jump.
    const double t = progress - std::floor(progress);
    const double half = t < 0.5 ? 2 * t : 2 * (1 - t);
    return 0.28 + (0.85 - 0.28) * easeInOut.valueForProgress(half);
}

// Besides the title text this is 10 + 11 + 5 + 10 = 36, so a 40 wide title takes 76. The title
// section is not shortened when space runs out; only the detail gives way.
qreal TopBarSectionedUtilityPillContent::titleSectionWidth() const
{
    return padding + TopBarSectionedPillStyle::iconSize + titleIconSpacing
        + QFontMetricsF(titleFont()).horizontalAdvance(title) + padding;
}

// The width the detail needs in its full form. Each slice has padding on both sides, with a
// divider between neighbours: two slices with 50 and 70 wide runs need 2 + (20 + 50) + (1 + 20 +
// 70) = 163.
qreal TopBarSectionedUtilityPillContent::fullDetailWidth() const
{
    const auto *slices = slicesOf(detail);
    if (!slices)
        return detailLineWidth(lineTextOf(detail), showsMenuChevron);
    const QFontMetricsF metrics(detailFont());
    qreal width = trailingExtra;
    for (qsizetype i = 0; i < slices->size(); ++i)
        width += (i > 0 ? dividerWidth : 0) + 2 * padding
            + runsWidth(metrics, BaseFilterNavSliceText::runs((*slices)[i], isHovered));
    return width;
}

// A truncating pill raises a short detail to the minimum detail width, which keeps the ideal width
// from dropping below minimumWidth().
qreal TopBarSectionedUtilityPillContent::idealWidth() const
{
    const qreal detailWidth = truncatesDetail
        ? std::max(fullDetailWidth(), TopBarSectionedPillStyle::minimumDetailWidth)
        : fullDetailWidth();
    return titleSectionWidth() + dividerWidth + detailWidth;
}

// A pill that does not truncate has no smaller form, so its minimum equals its ideal width. A
// truncating one with a 76 wide title section can shrink to 76 + 1 + 56 = 133.
qreal TopBarSectionedUtilityPillContent::minimumWidth() const
{
    if (!truncatesDetail)
        return idealWidth();
    return titleSectionWidth() + dividerWidth + TopBarSectionedPillStyle::minimumDetailWidth;
}

// A pill that does not truncate keeps the full form at any width, and paint() then clips what does
// not fit.
TopBarSectionedUtilityPillContent::DetailForm TopBarSectionedUtilityPillContent::detailForm(
    qreal detailWidth) const
{
    // Measured widths are fractional; a section laid out at the rounded-up width still fits.
    if (!truncatesDetail || fullDetailWidth() <= detailWidth + 0.5)
        return DetailForm::full;
    return DetailForm::plainLine;
}

// Paints both section fills, then the divider, then the title and detail texts. The painter is
// saved and restored, so the caller's clip, pen, font and render hints survive.
void TopBarSectionedUtilityPillContent::paint(QPainter &painter, const QRectF &rect) const
{
    using namespace TopBarSectionedPillStyle;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const SectionFills fills = sectionFills(isHovered, isPressed);
    const qreal radius = TopBarMetrics::cornerRadius;

    const QRectF titleRect(rect.left(), rect.top(), titleSectionWidth(), rect.height());
    // Starts one divider width after the title section, so the translucent fills and the divider
    // do not overlap.
    const QRectF detailRect(
        QPointF(titleRect.right() + dividerWidth, rect.top()), rect.bottomRight());
    painter.setPen(Qt::NoPen);
    painter.fillPath(sideRounded(titleRect, radius, true), primary(fills.title));
    // The title section keeps its full width even in a narrow rect, so the detail's width can
    // reach zero or less; there is nothing to fill then.
    if (detailRect.width() > 0)
        painter.fillPath(sideRounded(detailRect, radius, false), primary(fills.detail));
    paintDivider(painter, titleRect.right(), rect);

    // Title: the icon, then the title.
    const QColor titleColor = primary(titleOpacity(isHovered));
    // Rounding puts the icon's top on a whole coordinate: in a 22 high rect starting at 0, 11 -
    // 5.5 = 5.5 becomes 6.
    const QRectF iconRect(titleRect.left() + padding, std::round(rect.center().y() - iconSize / 2),
        iconSize, iconSize);
    IconCache::shared().paint(painter, iconRect,
        systemImage.isEmpty() ? QStringLiteral("funnel-fill") : systemImage, titleColor);
    painter.setFont(titleFont());
    painter.setPen(titleColor);
    const qreal titleX = iconRect.right() + titleIconSpacing;
    painter.drawText(QRectF(titleX, rect.top(), titleRect.right() - titleX, rect.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);

    // Detail.
    painter.setClipRect(detailRect, Qt::IntersectClip);
    const auto *slices = slicesOf(detail);
    // The clip set above keeps an overlong detail from drawing outside its section. The plain line
    // is tested first because slices that do not fit also collapse to it, and their row must not
    // be drawn as well.
    if (detailForm(detailRect.width()) == DetailForm::plainLine) {
        paintDetailLine(painter, detailRect, detail.plainText(),
            detailLineOpacity(detail, isHovered), showsMenuChevron);
    } else if (!slices) {
        paintDetailLine(painter, detailRect, lineTextOf(detail),
            detailLineOpacity(detail, isHovered), showsMenuChevron);
    } else {
        const QFontMetricsF metrics(detailFont());
        painter.setFont(detailFont());
        // From here x repeats the steps of fullDetailWidth(): divider, padding, runs, padding.
        // Only the trailing extra is left over at the end.
        qreal x = detailRect.left();
        for (qsizetype i = 0; i < slices->size(); ++i) {
            if (i > 0) {
                paintDivider(painter, x, rect);
                x += dividerWidth;
            }
            x += padding;
            for (const TextRun &run : BaseFilterNavSliceText::runs((*slices)[i], isHovered)) {
                painter.setPen(primary(run.opacity));
                const qreal width = metrics.horizontalAdvance(run.text);
                // The extra pixel is slack so that a fractional width does not cut the last glyph.
                // It is not added to x, as that would push later runs past the measured width.
                painter.drawText(QRectF(x, rect.top(), width + 1, rect.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, run.text);
                x += width;
            }
            x += padding;
        }
    }
    painter.restore();
}

TopBarSectionedUtilityPillButton::TopBarSectionedUtilityPillButton(QWidget *parent)
    : QAbstractButton(parent)
    , glow(new ControlGlow(this))
    , pulse(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pulse->setStartValue(0.0);
    pulse->setEndValue(1.0);
    // One loop covers the brightening and the fading half, 2 * 1600 = 3200 ms, and repeats until
    // stopped. Nothing runs yet; updatePulse() starts it.
    pulse->setDuration(2 * TopBarSectionedPillStyle::setupPulseHalfPeriodMs);
    pulse->setLoopCount(-1);
    connect(pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        pulseProgress = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { update(); });
    connect(this, &QAbstractButton::released, this, [this] { update(); });
}

// The title changes the size hints, so the layout is told as well as the painter. Setting the same
// title again costs neither a layout pass nor a repaint.
void TopBarSectionedUtilityPillButton::setTitle(const QString &title)
{
    if (pill.title == title)
        return;
    pill.title = title;
    updateGeometry();
    update();
}

void TopBarSectionedUtilityPillButton::setDetail(const BaseFilterNavDetail &detail)
{
    if (pill.detail == detail)
        return;
    pill.detail = detail;
    // The description is refreshed with the detail so that assistive technology hears what the
    // pill shows, including slices that are cut off on screen.
    if (const auto *slices = slicesOf(detail))
        setAccessibleDescription(BaseFilterNavSliceRow::accessibilityLabel(*slices));
    else
        setAccessibleDescription(detail.plainText());
    updateGeometry();
    update();
}

void TopBarSectionedUtilityPillButton::setTruncatesDetail(bool truncates)
{
    if (pill.truncatesDetail == truncates)
        return;
    pill.truncatesDetail = truncates;
    // A fixed width would hold the button at its size hint. Preferred lets a layout shrink it to
    // minimumSizeHint(), which is where the plain line comes in.
    setSizePolicy(truncates ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void TopBarSectionedUtilityPillButton::setShowsSetupPrompt(bool shows)
{
    if (setupPrompt == shows)
        return;
    setupPrompt = shows;
    // Stopping and resetting first makes a new prompt begin at the dim end of the pulse instead of
    // where the last one stopped.
    pulse->stop();
    pulseProgress = 0;
    updatePulse();
    update();
}

void TopBarSectionedUtilityPillButton::setContentOpacity(double newOpacity)
{
    if (opacity == newOpacity)
        return;
    opacity = newOpacity;
    update();
}

// Hover and press are set on a copy; the stored pill does not carry them. Read the current look
// through here, not from the member.
TopBarSectionedUtilityPillContent TopBarSectionedUtilityPillButton::content() const
{
    TopBarSectionedUtilityPillContent now = pill;
    now.isHovered = hovered;
    now.isPressed = isDown();
    return now;
}

bool TopBarSectionedUtilityPillButton::glowShown() const
{
    return glow->isShown();
}

bool TopBarSectionedUtilityPillButton::isPulsing() const
{
    return pulse->state() == QAbstractAnimation::Running;
}

double TopBarSectionedUtilityPillButton::setupBorderOpacity() const
{
    return setupPrompt ? TopBarSectionedPillStyle::setupPromptBorderOpacity(pulseProgress) : 0;
}

// Rounded up, because a truncated fraction would leave the text slightly too little room.
QSize TopBarSectionedUtilityPillButton::sizeHint() const
{
    return QSize(int(std::ceil(content().idealWidth())), int(TopBarMetrics::height));
}

QSize TopBarSectionedUtilityPillButton::minimumSizeHint() const
{
    return QSize(int(std::ceil(content().minimumWidth())), int(TopBarMetrics::height));
}

// The glow depends on hover and on the button's rectangle, so this runs on enter, leave and
// resize. A press changes only the fills and needs just a repaint.
void TopBarSectionedUtilityPillButton::refreshLook()
{
    glow->set(hovered ? std::optional(ViewColors::color(NamedColor::primary)) : std::nullopt,
        QRectF(rect()), TopBarMetrics::cornerRadius);
    update();
}

// Makes the animation match the prompt and visibility, so a hidden button causes no timer work.
// The state checks make repeated calls harmless; restarting a running pulse would make it jump.
// Call it after either input changes.
void TopBarSectionedUtilityPillButton::updatePulse()
{
    const bool run = setupPrompt && isVisible();
    if (run && pulse->state() != QAbstractAnimation::Running)
        pulse->start();
    else if (!run && pulse->state() != QAbstractAnimation::Stopped)
        pulse->stop();
}

void TopBarSectionedUtilityPillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Set before the content is painted, so it fades the setup border below as well as the pill.
    painter.setOpacity(opacity);
    content().paint(painter, QRectF(rect()));
    if (setupPrompt) {
        // Needed again because paint() restored the painter's earlier hints.
        painter.setRenderHint(QPainter::Antialiasing);
        constexpr qreal lineWidth = 1.5;
        painter.setPen(
            QPen(ViewColors::color(NamedColor::accent, setupBorderOpacity()), lineWidth));
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so moving the path in by half the 1.5 line width, 0.75,
        // keeps the whole stroke inside the widget.
        const qreal inset = lineWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
            TopBarMetrics::cornerRadius, TopBarMetrics::cornerRadius);
    }
}

void TopBarSectionedUtilityPillButton::enterEvent(QEnterEvent *event)
{
    hovered = true;
    refreshLook();
    QAbstractButton::enterEvent(event);
}

void TopBarSectionedUtilityPillButton::leaveEvent(QEvent *event)
{
    hovered = false;
    refreshLook();
    QAbstractButton::leaveEvent(event);
}

void TopBarSectionedUtilityPillButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    refreshLook();
}

// A prompt set while the button was hidden did not start the pulse; it starts here, from the
// beginning of a loop.
void TopBarSectionedUtilityPillButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    updatePulse();
}

void TopBarSectionedUtilityPillButton::hideEvent(QHideEvent *event)
{
    QAbstractButton::hideEvent(event);
    updatePulse();
}
