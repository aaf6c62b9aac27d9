#pragma once

#include <QAbstractButton>
#include <QString>

class QPainter;

// The large prompt drawn on an empty lane canvas: an icon over a title, centred, in the primary
// colour at 0.85 (0.55 in a light appearance).
struct LaneCanvasAffordanceLabel {
    static constexpr double spacing = 6;
    static constexpr double titleSize = 13;

    QString iconName;
    double iconSize = 16;
    QString title;

    // Draws the label centred in `rect`, faded further by `opacity`.
    void paint(QPainter &painter, const QRectF &rect, double opacity = 1) const;
    QSizeF sizeHint() const;
};

// A button whose face is a canvas affordance label and nothing else: no frame, and pressing
// does not change its look.
class LaneCanvasAffordanceButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LaneCanvasAffordanceButton(LaneCanvasAffordanceLabel label, QWidget *parent = nullptr);

    const LaneCanvasAffordanceLabel &label() const { return face; }
    // How visible the label is (the add-lane tile shows it only under the pointer).
    void setLabelOpacity(double opacity);
    double labelOpacity() const { return opacity; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // Fills the whole button before the label; nothing by default.
    virtual void paintBackground(QPainter &painter);

private:
    LaneCanvasAffordanceLabel face;
    double opacity = 1;
};

// The "Add lane" tile that fills the empty grid area right of the last column: blank until the
// pointer is over it, clickable anywhere inside.
class LaneGridAddLaneAffordance final : public LaneCanvasAffordanceButton {
    Q_OBJECT
public:
    static inline const QString titleText = QStringLiteral("Add lane");

    explicit LaneGridAddLaneAffordance(QWidget *parent = nullptr);

    bool isHovered() const { return hovered; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintBackground(QPainter &painter) override;

private:
    void setHovered(bool value);

    bool hovered = false;
};
