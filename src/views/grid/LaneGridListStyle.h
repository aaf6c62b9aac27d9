#pragma once

class QAbstractScrollArea;
class QWidget;

// The look every lane's list takes once, when it is built: no scroll bars (the column draws its
// own indicator), no frame, nothing painted behind the rows but the text background. It also
// marks the list as a lane list, which the grid uses to find it in a column.
namespace LaneGridListStyle {

void apply(QAbstractScrollArea *list);
bool isLaneList(const QWidget *widget);
// The lane list inside a column; nothing when the column has none.
QAbstractScrollArea *find(QWidget *column);

} // namespace LaneGridListStyle
