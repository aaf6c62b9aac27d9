#pragma once

#include <QColor>

class QWidget;

// The log windows' chrome. Linux window managers draw the title bar, so what is left is an
// opaque window whose background is the chrome grey of the current appearance.
namespace LaneChrome {

// Opaque grey: 0.18 under a dark appearance, 0.98 under a light one.
QColor chromeGrey(bool dark);

// Whether the application's palette is a dark one.
bool applicationIsDark();

// Gives `window` its chrome, and keeps it: the chrome is applied again when the window's palette,
// style or theme change and when it moves to another screen or its screen's density changes.
// (Qt has no notification for a change of the screen's colour profile.) Calling it again is
// harmless.
void configureWindow(QWidget *window);

} // namespace LaneChrome
