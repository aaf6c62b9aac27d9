#pragma once

#include "sources/SimulatorDevice.h"
#include "views/window/SheetPanel.h"

#include <QAbstractButton>
#include <QList>

#include <functional>

class QLabel;
class QScrollArea;

// One booted device as the picker offers it: its name over its runtime, on a faint rounded
// card; a click anywhere on it chooses it.
class SimulatorDeviceRow final : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 10;
    static constexpr int lineSpacing = 2;
    static constexpr qreal cornerRadius = 8;
    static constexpr double fillOpacity = 0.05;

    explicit SimulatorDeviceRow(const SimulatorDevice &device, QWidget *parent = nullptr);

    const SimulatorDevice &device() const { return shown; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SimulatorDevice shown;
};

// The booted simulators, to pick one for the window, refresh the list, or cancel. Escape is
// Cancel. While no device is listed, "Refresh" is what Return does; with devices nothing is.
class SimulatorPickerSheet final : public SheetPanel {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onRefresh;
        std::function<void(const SimulatorDevice &)> onSelect;
        std::function<void()> onCancel;
    };

    static inline const QString titleText = QStringLiteral("Simulators");
    static inline const QString emptyText = QStringLiteral("No simulators are running.");
    static inline const QString refreshText = QStringLiteral("Refresh");
    static inline const QString cancelText = QStringLiteral("Cancel");
    static constexpr int listMaximumHeight = 280;
    static constexpr int rowSpacing = 8;

    SimulatorPickerSheet(
        const QList<SimulatorDevice> &devices, Actions actions, QWidget *parent = nullptr);

    // The list shown from now on, in the order given; rebuilt only when it differs.
    void setDevices(const QList<SimulatorDevice> &devices);
    const QList<SimulatorDevice> &devices() const { return listed; }
    QList<SimulatorDeviceRow *> rows() const;
    QLabel *emptyLabel() const { return empty; }
    QScrollArea *listArea() const { return scroller; }
    QPushButton *refreshButton() const { return refresh; }
    QPushButton *cancelButton() const { return cancel; }

private:
    void rebuild();

    Actions actions;
    QList<SimulatorDevice> listed;
    bool built = false;
    QLabel *empty;
    QScrollArea *scroller;
    QWidget *list;
    QPushButton *refresh;
    QPushButton *cancel;
};
