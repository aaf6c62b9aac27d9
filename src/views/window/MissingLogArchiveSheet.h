#pragma once

#include "views/window/SheetPanel.h"

#include <functional>
#include <optional>

class SelectableWrapText;

// Shown while a window's archive cannot be found: relink a file, switch to this machine's live
// log, pick a simulator, or close the window. The user cannot dismiss it; it stays until the
// window's source is no longer a missing archive, or the window closes. "Open File" is what
// Return does.
class MissingLogArchiveSheet final : public SheetPanel {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onOpenFile;
        std::function<void()> onLive;
        std::function<void()> onSimulator;
        std::function<void()> onClose;
    };

    static inline const QString titleText = QStringLiteral("Log archive not found");
    static inline const QString messageText = QStringLiteral(
        "This window's log archive can't be found. It was probably moved or deleted.");
    static inline const QString closeText = QStringLiteral("Close Window");
    static inline const QString simulatorText = QStringLiteral("Simulator");
    static inline const QString liveText = QStringLiteral("Live");
    static inline const QString openFileText = QStringLiteral("Open File");
    static constexpr int pathMaximumLines = 3;

    MissingLogArchiveSheet(
        const std::optional<QString> &path, Actions actions, QWidget *parent = nullptr);

    // None when there was no path, or an empty one.
    SelectableWrapText *pathText() const { return pathLine; }
    QPushButton *closeButton() const { return close; }
    QPushButton *simulatorButton() const { return simulator; }
    QPushButton *liveButton() const { return live; }
    QPushButton *openFileButton() const { return openFile; }

private:
    Actions actions;
    SelectableWrapText *pathLine = nullptr;
    QPushButton *close;
    QPushButton *simulator;
    QPushButton *live;
    QPushButton *openFile;
};
