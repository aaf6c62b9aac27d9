#pragma once

#include <QAbstractButton>
#include <QString>

#include <chrono>

class QVariantAnimation;

// How an option card of the source picker looks in one state: the accent fill and stroke
// opacities and the scale about the centre.
struct PickerOptionCardAppearance {
    double fillOpacity = 0;
    double strokeOpacity = 0;
    double scale = 1;
    bool operator==(const PickerOptionCardAppearance &) const = default;
};

namespace PickerOptionCardStyle {

inline constexpr double cornerRadius = 8;
inline constexpr double strokeWidth = 1.5;
// Only the hover change is animated; a press shows at once.
inline constexpr std::chrono::milliseconds hoverDuration{120};

// A disabled card never counts as hovered.
bool hovered(bool pointerInside, bool enabled);

// A disabled card keeps one look, even while pressed.
PickerOptionCardAppearance appearance(bool enabled, bool hovered, bool pressed);

// The look part of the way (`hoverProgress`, 0...1) from rest to hovered, as the hover
// animation draws it.
PickerOptionCardAppearance appearance(bool enabled, double hoverProgress, bool pressed);

} // namespace PickerOptionCardStyle

// One option of the source picker: a card with a title and a subtitle, drawn in the accent
// colour as PickerOptionCardStyle says. `reservedLines` adds room for lines that a child of
// the card draws over its bottom (the live card's sample link).
class PickerOptionCard final : public QAbstractButton {
    Q_OBJECT
public:
    PickerOptionCard(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    void setReservedCaptionLine(bool reserved);
    // What the style decided from the pointer and the enabled state.
    bool isHovered() const { return hoveredState; }
    // The look being drawn, with the hover animation where it stands.
    PickerOptionCardAppearance currentAppearance() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setPointerInside(bool inside);
    void updateHover();

    QString title;
    QString subtitle;
    bool reserveLine = false;
    bool pointerInside = false;
    bool hoveredState = false;
    double hoverProgress = 0;
    QVariantAnimation *hoverAnimation;
};
