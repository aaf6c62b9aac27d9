#pragma once

#include "shell/LogWindowControlling.h"

#include <QUuid>

#include <functional>

class QMainWindow;

// The registry's factory of Qt log windows: each controller reaches its registry and coordinator
// through weak references, and every new window is given `furnish` (its menus) once.
LogWindowControllerFactory qtLogWindowControllers(std::function<void(QMainWindow &)> furnish);

// The Qt log window made for a window ID, shown or hidden; none when there is none.
QMainWindow *qtLogWindow(const QUuid &windowID);
