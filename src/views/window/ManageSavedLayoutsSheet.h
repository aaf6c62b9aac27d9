#pragma once

#include "storage/WindowState.h"
#include "views/window/SheetPanel.h"

#include <QList>

class AppCoordinator;
class QAbstractButton;
class QLabel;
class QScrollArea;

// Manage Saved Windows: every saved window by name, to open one or delete it.
//
// The list is read from the store when the sheet opens, whenever the coordinator reports that
// the saved windows changed, and when windows open or close (an open one is neither opened again
// nor deleted here); never per paint. Opening a window first withdraws the request for this
// sheet, so the window that opens does not show the sheet in turn.
class ManageSavedLayoutsSheet final : public SheetPanel {
    Q_OBJECT
public:
    static inline const QString titleText = QStringLiteral("Manage Saved Windows");
    static inline const QString emptyText = QStringLiteral("No saved windows");
    static inline const QString windowOpenText = QStringLiteral("Window open");
    static inline const QString doneText = QStringLiteral("Done");
    static inline const QString openHelp = QStringLiteral("Open window");
    static inline const QString deleteHelp = QStringLiteral("Delete window");
    static constexpr int listMaximumHeight = 300;
    static constexpr int emptyMinimumHeight = 80;

    // One row as the sheet shows it.
    struct Row {
        QUuid id;
        QString name;
        bool isOpen = false;
        bool operator==(const Row &) const = default;
    };
    // The rows of the saved windows, in the order given (the store's, by name).
    static QList<Row> rowsFor(const QList<WindowState> &savedWindows, const QList<QUuid> &open);

    explicit ManageSavedLayoutsSheet(AppCoordinator &coordinator, QWidget *parent = nullptr);

    const QList<Row> &rows() const { return shown; }
    QPushButton *doneButton() const { return done; }
    QLabel *emptyLabel() const { return empty; }
    QScrollArea *listArea() const { return scroller; }
    // The row widgets' buttons and captions, by saved window; none for a row without them.
    QAbstractButton *openButton(const QUuid &id) const;
    QAbstractButton *deleteButton(const QUuid &id) const;
    QLabel *nameLabel(const QUuid &id) const;
    QLabel *openCaption(const QUuid &id) const;

    void openSaved(const QUuid &id);
    void deleteSaved(const QUuid &id);

private:
    void reload();
    void rebuildRows();

    AppCoordinator &coordinator;
    QList<Row> shown;
    bool built = false;
    QLabel *empty;
    QScrollArea *scroller;
    QWidget *list;
    QPushButton *done;
};
