#pragma once

#include <QWidget>

class AppCoordinator;
class AppSettings;
class DetailDrawerResizeHandle;
class LanesGridView;
class LogEventDetailDrawer;

// What the lane grid shows in its drawer slot: the detail drawer for the grid's drawer
// selection, with the resize handle over its top edge while the drawer is open. It follows the
// grid's drawer state and reports each height the handle asks for back to the grid, which
// bounds and stores it.
class DetailDrawerView final : public QWidget {
    Q_OBJECT
public:
    DetailDrawerView(LanesGridView &grid, AppCoordinator &coordinator, AppSettings &settings,
        QWidget *parent = nullptr);

    LogEventDetailDrawer *drawer() const { return content; }
    DetailDrawerResizeHandle *resizeHandle() const { return handle; }

    // Reads the grid's selection, height, bounds and open state again.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    LanesGridView &grid;
    LogEventDetailDrawer *content;
    DetailDrawerResizeHandle *handle;
};
