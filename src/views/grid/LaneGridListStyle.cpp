/*
 * Gives a scroll area the lane list look and tags it with a dynamic property, the one thing the
 * lookup in a column goes by.
 */
#include "views/grid/LaneGridListStyle.h"

#include "views/style/ViewColors.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QScrollBar>

namespace {

constexpr const char *laneListProperty = "quillmereLaneList";

} // namespace

void LaneGridListStyle::apply(QAbstractScrollArea *list)
{
    list->setProperty(laneListProperty, true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFrameShape(QFrame::NoFrame);
    list->setAutoFillBackground(false);
    // The viewport is a widget of its own with its own fill flag, so clearing the flag on the list
    // alone is not enough.
    list->viewport()->setAutoFillBackground(false);
    QPalette palette = list->palette();
    const QColor background = ViewColors::color(NamedColor::textBackground);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Window, background);
    list->setPalette(palette);
}

bool LaneGridListStyle::isLaneList(const QWidget *widget)
{
    return widget && widget->property(laneListProperty).toBool();
}

QAbstractScrollArea *LaneGridListStyle::find(QWidget *column)
{
    if (!column)
        return nullptr;
    // findChildren() leaves out the object it is called on, so a column that is itself the list is
    // tested here. A failed cast gives null, which isLaneList() answers with false.
    if (auto *self = qobject_cast<QAbstractScrollArea *>(column); isLaneList(self))
        return self;
    // The search covers all descendants and the first tagged area wins; untagged scroll areas are
    // passed over.
    const QList<QAbstractScrollArea *> areas = column->findChildren<QAbstractScrollArea *>();
    for (QAbstractScrollArea *area : areas) {
        if (isLaneList(area))
            return area;
    }
    return nullptr;
}
