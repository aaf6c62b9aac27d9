#pragma once

#include "model/LaneColorTokens.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ControlGlow;

struct LaneVisibilityPillAppearance {
    QColor foreground;
    QColor fill;
    // The lane's own colour, while hovered.
    std::optional<QColor> glow;
    double scale = 1;

    bool operator==(const LaneVisibilityPillAppearance &) const = default;
};

namespace LaneVisibilityPillStyle {

// A visible lane's pill is drawn in its colours; a hidden lane's is greyed, brightening a little
// under the pointer. `laneHex` is the lane's stored colour; the tokens come from its preset.
LaneVisibilityPillAppearance appearance(const QString &laneHex, bool isVisible, bool isHovered,
    bool isPressed, LaneColorScheme scheme = LaneColorScheme::Dark);

} // namespace LaneVisibilityPillStyle

// A lane's pill: its text (a plain, single line) in the lane's colours. It takes no clicks of its
// own, so the strip that holds it sees the press and the drag.
class LaneVisibilityPillChrome final : public QWidget {
    Q_OBJECT
public:
    explicit LaneVisibilityPillChrome(QWidget *parent = nullptr);

    void setLaneHex(const QString &hex);
    void setLaneVisible(bool isVisible);
    void setPressed(bool isPressed);
    void setText(const QString &text);
    QString text() const { return content; }
    bool isLaneVisible() const { return laneVisible; }
    bool isPressed() const { return pressed; }
    bool isHovered() const { return hovered; }
    bool glowShown() const;
    // Where the hover glow is painted (see ControlGlow::setHost); the parent by default.
    void setGlowHost(std::function<QWidget *()> resolver);

    LaneVisibilityPillAppearance appearance() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshLook();

    QString laneHex;
    QString content;
    bool laneVisible = true;
    bool pressed = false;
    bool hovered = false;
    ControlGlow *glow;
};
