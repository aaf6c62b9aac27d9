#include "app/AppAppearance.h"

#include <QApplication>
#include <QStyleFactory>

QuillmereStyle::QuillmereStyle(QStyle *base)
    : QProxyStyle(base ? base : QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int QuillmereStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                              QStyleHintReturn *returnData) const
{
    if (hint == SH_ToolTip_WakeUpDelay && toolTipWakeUpDelay)
        return int(toolTipWakeUpDelay->count());
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QPalette AppAppearance::darkPalette()
{
    const QColor window = QColor::fromRgbF(0.18, 0.18, 0.18);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe8, 0xe8, 0xe8);
    const QColor dimmedText(0x80, 0x80, 0x80);
    const QColor button(0x3a, 0x3a, 0x3a);
    const QColor accent(0x1a, 0x62, 0xd0);

    QPalette palette(window);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::ToolTipBase, QColor(0x40, 0x40, 0x40));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8c, 0x8c, 0x8c));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, QColor(0xff, 0x45, 0x3a));
    palette.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x44));
    palette.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1a));
    palette.setColor(QPalette::Shadow, QColor(0x0a, 0x0a, 0x0a));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x4d, 0xa3, 0xff));
    palette.setColor(QPalette::LinkVisited, QColor(0xbf, 0x5a, 0xf2));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmedText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x4a, 0x4a));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, dimmedText);
    return palette;
}

void AppAppearance::applyDarkAppearance(QApplication &app)
{
    auto *style = qobject_cast<QuillmereStyle *>(app.style());
    if (!style)
        QApplication::setStyle(new QuillmereStyle);
    QApplication::setPalette(darkPalette());
}

void AppAppearance::setInitialToolTipDelay(QApplication &app, std::chrono::milliseconds delay)
{
    auto *style = qobject_cast<QuillmereStyle *>(app.style());
    if (!style) {
        style = new QuillmereStyle(QStyleFactory::create(app.style()->name()));
        QApplication::setStyle(style);
    }
    style->setToolTipWakeUpDelay(delay);
}
