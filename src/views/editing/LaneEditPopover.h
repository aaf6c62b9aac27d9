#pragma once

#include <QFrame>
#include <QPointer>

// A popover of the lane editor: a popup next to an anchor widget that closes on a click
// outside it or on Escape. Whether it is shown is what its owner reads as its "shown" flag.
class LaneEditPopover final : public QFrame {
    Q_OBJECT
public:
    // Which edge of the anchor the popover sits at: above the top edge, below the bottom one.
    enum class Edge { top, bottom };
    static constexpr int anchorGap = 4;

    // Takes `content` (the popover owns it).
    LaneEditPopover(QWidget *content, QWidget *anchor, Edge edge);

    // Shows the popover at its edge of the anchor (at the other edge when the screen has no
    // room); nothing when it is already shown.
    void open();
    QWidget *content() const { return body; }

    // Where a popover of `size` goes for an anchor at `anchor` (global) within `screen`.
    static QRect placement(QRect anchor, QSize size, Edge edge, QRect screen);

signals:
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *body;
    QPointer<QWidget> anchor;
    Edge edge;
};
