/*
 * Holds the wording shared by the menus and saved-window lists, with the record for one listed
 * window. The strings are inline constants, so every file that includes them uses the same
 * objects.
 */
#pragma once

#include <QString>
#include <QUuid>

// One saved window as the "Open Saved Window" submenu lists it.
struct SavedWindowMenuEntry {
    // Identifies the window independently of its displayed name.
    QUuid id;
    QString name;
};

// The menus' and the saved-window lists' texts.
namespace ShellMenuTexts {
// In a Qt menu title the ampersand is not shown as such; it makes the next letter the keyboard
// mnemonic, here Q, and F for the file menu.
inline const QString applicationMenu = QStringLiteral("&Quillmere");
inline const QString fileMenu = QStringLiteral("&File");
inline const QString about = QStringLiteral("About Quillmere");
inline const QString settings = QStringLiteral("Settings…");
inline const QString quit = QStringLiteral("Quit Quillmere");
inline const QString newWindow = QStringLiteral("New Window");
inline const QString saveWindow = QStringLiteral("Save Window…");
inline const QString openSavedWindow = QStringLiteral("Open Saved Window");
inline const QString noSavedWindows = QStringLiteral("No saved windows");
inline const QString allSavedWindows = QStringLiteral("All Saved Windows…");
inline const QString manageSavedWindows = QStringLiteral("Manage Saved Windows…");
inline const QString duplicateWindow = QStringLiteral("Duplicate Window");
inline const QString openLogSource = QStringLiteral("Open Log Source…");
} // namespace ShellMenuTexts
