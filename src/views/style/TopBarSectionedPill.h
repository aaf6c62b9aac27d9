#pragma once

#include "filter/BaseFilterSummary.h"

#include <QAbstractButton>
#include <QList>
#include <QString>

class ControlGlow;
class QPainter;
class QVariantAnimation;

// A piece of text drawn in the primary colour at `opacity`.
struct TextRun {
    QString text;
    double opacity = 1;

    bool operator==(const TextRun &) const = default;
};

// One slice of a base filter summary: its label, a space, its values joined by " or ".
namespace BaseFilterNavSliceText {
double labelOpacity(bool hovered);
double valueOpacity(bool hovered);
// The values part: each value, and between two values the joiner in the label's colour. No
// values give no runs.
QList<TextRun> valuesText(const BaseFilterNavSummary::Slice &slice, bool hovered);
QList<TextRun> runs(const BaseFilterNavSummary::Slice &slice, bool hovered);
} // namespace BaseFilterNavSliceText

namespace BaseFilterNavSliceRow {
// Each slice as its label, a space and its values joined by " or "; slices joined by ", ".
QString accessibilityLabel(const QList<BaseFilterNavSummary::Slice> &slices);
} // namespace BaseFilterNavSliceRow

namespace TopBarSectionedPillStyle {

struct SectionFills {
    double title = 0;
    double detail = 0;

    bool operator==(const SectionFills &) const = default;
};

// The title section is always a shade brighter than the detail beside it.
SectionFills sectionFills(bool hovered, bool pressed);
double titleOpacity(bool hovered);
// A detail shown as one line: a placeholder is dimmer than a value.
double detailLineOpacity(const BaseFilterNavDetail &detail, bool hovered);

inline constexpr qreal minimumDetailWidth = 56;
inline constexpr qreal iconSize = 11;
inline constexpr qreal sliceDividerOpacity = 0.14;

// The setup prompt's border: `progress` 0...1 runs through one full pulse, brightening with
// an ease-in-out over the first half and fading back over the second.
double setupPromptBorderOpacity(double progress);
inline constexpr int setupPulseHalfPeriodMs = 1600;

} // namespace TopBarSectionedPillStyle

// A two-part pill: a title section with an icon, a divider, then the detail (a placeholder, a
// value, or base filter slices). A painter, so that the Source pull-down and the Base Filter
// button draw the same content.
class TopBarSectionedUtilityPillContent {
public:
    enum class DetailForm { full, plainLine };

    QString title;
    BaseFilterNavDetail detail = BaseFilterNavDetail::placeholder(QString());
    bool isHovered = false;
    bool isPressed = false;
    // An icon name; none draws "funnel-fill".
    QString systemImage;
    bool showsMenuChevron = false;
    // A truncating pill may be narrower than its content: the detail then falls back to its
    // plain text on one line, cut at the tail, and never below the minimum detail width.
    bool truncatesDetail = false;

    qreal titleSectionWidth() const;
    qreal fullDetailWidth() const;
    qreal idealWidth() const;
    qreal minimumWidth() const;
    // The form the detail takes in `detailWidth`: the full form when it fits.
    DetailForm detailForm(qreal detailWidth) const;

    void paint(QPainter &painter, const QRectF &rect) const;
};

// The Base Filter pill: a button showing sectioned content; it glows when hovered, never shrinks
// when pressed, and while it prompts for setup an accent border pulses around it.
class TopBarSectionedUtilityPillButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit TopBarSectionedUtilityPillButton(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setDetail(const BaseFilterNavDetail &detail);
    void setTruncatesDetail(bool truncates);
    void setShowsSetupPrompt(bool shows);
    bool showsSetupPrompt() const { return setupPrompt; }
    // The whole pill fades to this opacity (the prompting pill is shown at 0.85).
    void setContentOpacity(double opacity);

    // The content as it would be painted now (hover and press included).
    TopBarSectionedUtilityPillContent content() const;
    bool isHovered() const { return hovered; }
    bool glowShown() const;
    bool isPulsing() const;
    // The setup border's opacity now; 0 without the prompt.
    double setupBorderOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refreshLook();
    void updatePulse();

    TopBarSectionedUtilityPillContent pill;
    bool setupPrompt = false;
    bool hovered = false;
    double opacity = 1;
    double pulseProgress = 0;
    ControlGlow *glow;
    QVariantAnimation *pulse;
};
