/*
 * Puts a proxy style over Fusion, or over the style in use, so that the tooltip delay can be set
 * without changing how widgets look.
 */
#include "app/AppAppearance.h"

#include "views/style/ViewColors.h"

#include <QApplication>
#include <QStyleFactory>

QuillmereStyle::QuillmereStyle(QStyle *base)
    : QProxyStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int QuillmereStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
    QStyleHintReturn *returnData) const
{
    // Tests that a delay is set, not its size: 0 ms is returned as 0, and only an empty delay
    // leaves the answer to the base style.
    if (hint == SH_ToolTip_WakeUpDelay && toolTipWakeUpDelay)
        return int(toolTipWakeUpDelay->count());
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QPalette AppAppearance::darkPalette()
{
    return ViewColors::darkPalette();
}

void AppAppearance::applyDarkAppearance(QApplication &app)
{
    auto *style = qobject_cast<QuillmereStyle *>(app.style());
    // A QuillmereStyle already in place stays, since a new one would start without its delay.
    if (!style)
        QApplication::setStyle(new QuillmereStyle);
    QApplication::setPalette(darkPalette());
}

void AppAppearance::setInitialToolTipDelay(QApplication &app, std::chrono::milliseconds delay)
{
    auto *style = qobject_cast<QuillmereStyle *>(app.style());
    if (!style) {
        // The base is a fresh style made by name, because setStyle() deletes the application's old
        // style and would leave a proxy around it dangling. An unknown name gives null, which the
        // constructor turns into Fusion.
        style = new QuillmereStyle(QStyleFactory::create(app.style()->name()));
        QApplication::setStyle(style);
    }
    style->setToolTipWakeUpDelay(delay);
}
