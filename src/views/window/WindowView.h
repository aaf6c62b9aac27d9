#pragma once

#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;
struct WindowState;

// What a log window shows about itself until its lanes are in place: enough for a user to tell
// the windows apart.
struct WindowViewSummary {
    QString name;
    QString source;
    QString baseFilter;
    bool operator==(const WindowViewSummary &) const = default;
};

// The summary of a window document: its name, where its entries come from, and its base filter
// as the predicate it compiles to (nothing when the filter narrows nothing).
WindowViewSummary summaryOf(const WindowState &document);

// What the root view asks of the application. An empty hook means the application side is gone
// and the request is dropped.
struct WindowViewHooks {
    // First showing: the coordinator makes the window frontmost, marks it reopened and then opens
    // the source picker for a window awaiting setup or resumes its source.
    std::function<void(const QUuid &)> didAppear;
    // Every close action of the view (the picker's cancel while awaiting setup, close, close after
    // a device disconnect) ends here: the registry's close, through the window's confirmation.
    std::function<void(const QUuid &)> performClose;
};

// The root view of a log window.
class WindowView final : public QWidget {
    Q_OBJECT
public:
    WindowView(const QUuid &windowID, WindowViewHooks hooks, QWidget *parent = nullptr);

    QUuid windowID() const { return id; }
    void setSummary(const WindowViewSummary &summary);
    WindowViewSummary summary() const { return shown; }

    // The view's close actions; each one asks the registry to close the window.
    void closeWindow();
    void cancelSetup();
    void closeAfterDeviceDisconnect();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showSummary();
    void showTitle();

    QUuid id;
    WindowViewHooks hooks;
    WindowViewSummary shown;
    bool appeared = false;
    QLabel *nameLabel;
    QLabel *sourceLabel;
    QLabel *filterLabel;
};
