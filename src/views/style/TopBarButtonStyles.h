#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class ControlGlow;
class QPainter;

// The look every top-bar control shares.
namespace TopBarMetrics {
inline constexpr qreal height = 22;
inline constexpr qreal cornerRadius = 4;
inline constexpr qreal horizontalPadding = 10;
inline constexpr qreal pressedScale = 0.98;
// `rect` scaled by `scale` about its centre, as a pressed control shrinks.
QRectF scaledAboutCentre(const QRectF &rect, qreal scale);
} // namespace TopBarMetrics

struct TopBarControlState {
    bool hovered = false;
    bool pressed = false;
    bool enabled = true;

    bool operator==(const TopBarControlState &) const = default;
};

// Opacities apply to the control's tint: the label's, the fill behind it.
struct TopBarButtonAppearance {
    double labelOpacity = 1;
    double fillOpacity = 0;
    bool glows = false;
    double scale = 1;

    bool operator==(const TopBarButtonAppearance &) const = default;
};

// The plain pill: primary colour, label and fill brightening from rest to hover to press.
namespace TopBarUtilityPillButtonStyle {
TopBarButtonAppearance appearance(TopBarControlState state);
}

// The tinted session actions (pause, play, follow, clear) and the sheets' and editors' buttons.
// Disabled wins over everything: faint, no glow, no shrink.
namespace TopBarSessionActionButtonStyle {
TopBarButtonAppearance appearance(TopBarControlState state);
qreal horizontalPadding(bool square);
} // namespace TopBarSessionActionButtonStyle

// What a top-bar button shows: an optional template icon, then an optional plain text.
struct TopBarButtonLabel {
    QString iconName;
    QSizeF iconSize;
    QString text;
    QFont font;
    qreal spacing = 5;

    qreal width() const;
    // Centred in `rect`, icon and text in `color`.
    void paint(QPainter &painter, const QRectF &rect, const QColor &color) const;
};

// A custom-painted top-bar button: hover, press and enabled state drive its appearance, and its
// glow is drawn under it by a ControlGlow. The label's text is drawn as given ("&" is no
// mnemonic); set the accessible name and tooltip as for any icon button.
class TopBarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TopBarButton(QWidget *parent = nullptr);

    void setLabel(TopBarButtonLabel label);
    const TopBarButtonLabel &label() const { return buttonLabel; }
    void setTint(const QColor &tint);
    QColor tint() const { return buttonTint; }

    TopBarControlState state() const;
    bool isHovered() const { return hovered; }
    bool glowShown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    virtual TopBarButtonAppearance appearance(TopBarControlState state) const = 0;
    virtual qreal horizontalPadding() const { return TopBarMetrics::horizontalPadding; }
    virtual std::optional<qreal> fixedWidth() const { return std::nullopt; }
    // Subclasses call this whenever what `appearance` reads changes.
    void refreshLook();

    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TopBarButtonLabel buttonLabel;
    QColor buttonTint;
    ControlGlow *glow;
    bool hovered = false;
};

class TopBarUtilityPillButton final : public TopBarButton {
    Q_OBJECT
public:
    explicit TopBarUtilityPillButton(QWidget *parent = nullptr);

protected:
    TopBarButtonAppearance appearance(TopBarControlState state) const override;
};

class TopBarSessionActionButton final : public TopBarButton {
    Q_OBJECT
public:
    explicit TopBarSessionActionButton(QWidget *parent = nullptr);

    // A square button is 22 x 22 with its icon centred and no padding.
    void setSquare(bool square);
    bool isSquare() const { return square; }

protected:
    TopBarButtonAppearance appearance(TopBarControlState state) const override;
    qreal horizontalPadding() const override;
    std::optional<qreal> fixedWidth() const override;

private:
    bool square = false;
};
