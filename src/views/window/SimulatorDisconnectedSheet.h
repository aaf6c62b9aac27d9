#pragma once

#include "views/window/SheetPanel.h"

#include <functional>

// Shown when a window's simulator stopped while it was streaming: keep the entries captured so
// far ("Dismiss", also Escape), or close the window.
class SimulatorDisconnectedSheet final : public SheetPanel {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onDismiss;
        std::function<void()> onClose;
    };

    static inline const QString titleText = QStringLiteral("Simulator closed");
    static inline const QString messageText
        = QStringLiteral("This simulator is no longer running. Close the window, or dismiss "
                         "this and keep the logs already captured.");
    static inline const QString dismissText = QStringLiteral("Dismiss");
    static inline const QString closeText = QStringLiteral("Close Window");

    explicit SimulatorDisconnectedSheet(Actions actions, QWidget *parent = nullptr);

    QPushButton *dismissButton() const { return dismiss; }
    QPushButton *closeButton() const { return close; }

private:
    Actions actions;
    QPushButton *dismiss;
    QPushButton *close;
};
