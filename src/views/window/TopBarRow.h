#pragma once

#include "views/window/TopBarRowControls.h"
#include "views/window/TopBarRowLayout.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class AppCoordinator;
class CoalescedRefresh;
class QAbstractButton;
class QAction;
class QMenu;
class QShortcut;
class TopBarSectionedUtilityPillButton;
class TopBarSessionActionButton;
class TopBarUtilityPillButton;
class UnderlinedPlainTextField;
class WindowViewModel;

// The Source pull-down: a sectioned pill whose press opens a menu of the sources, built afresh
// at every press so that it shows the state of that moment.
class TopBarSourcePullDown final : public QWidget {
    Q_OBJECT
public:
    // Shows the menu at a global position and gives the entry chosen, or none.
    using MenuRunner = std::function<QAction *(QMenu &menu, const QPoint &globalPosition)>;

    explicit TopBarSourcePullDown(QWidget *parent = nullptr);

    void setSourceLabel(const QString &label);
    QString sourceLabel() const { return label; }
    bool isHovered() const { return hovered; }
    // The entries, read at each press.
    void setItems(std::function<QList<TopBarRowControls::SourceMenuItem>()> items);
    // Told the index of the entry chosen; it may no longer name an entry.
    void setOnPick(std::function<void(qsizetype index)> onPick);
    void setMenuRunner(MenuRunner runner);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showMenu(const QPoint &globalPosition);

    QString label;
    bool hovered = false;
    bool pressed = false;
    std::function<QList<TopBarRowControls::SourceMenuItem>()> items;
    std::function<void(qsizetype)> onPick;
    MenuRunner runMenu;
};

// The top row of a log window's top bar: the window-setup button, the session name, the Source
// pull-down, the Base Filter pill and the actions on all lanes. It lays its items out itself
// from their measured widths and, as the window narrows, hides the name, then the setup button,
// then shortens Clear all to its icon.
class TopBarRow final : public QWidget {
    Q_OBJECT
public:
    // What the row asks of the application for its window.
    struct Calls {
        // The coordinator's rename; false when the name was refused.
        std::function<bool(const QString &)> rename;
        std::function<bool()> isAwaitingSetup;
        std::function<void()> openWindowSetup;
        TopBarRowControls::SourceSwitchCalls sourceSwitch;
        TopBarRowControls::ArchiveChooser chooseArchive;
    };
    static Calls coordinatorCalls(AppCoordinator &coordinator, const QUuid &windowID,
        TopBarRowControls::ArchiveChooser chooseArchive);

    TopBarRow(WindowViewModel &model, Calls calls, QWidget *parent = nullptr);
    ~TopBarRow() override;

    // The items, for the window's tests and its accessibility.
    TopBarUtilityPillButton *setupButton() const { return setup; }
    UnderlinedPlainTextField *nameField() const { return name; }
    TopBarSourcePullDown *sourcePullDown() const { return source; }
    TopBarSectionedUtilityPillButton *baseFilterPill() const { return baseFilter; }
    TopBarSessionActionButton *pauseAllButton() const { return pauseAll; }
    TopBarSessionActionButton *playAllButton() const { return playAll; }
    TopBarSessionActionButton *followButton() const { return follow; }
    TopBarSessionActionButton *clearAllButton() const { return clearAll; }
    QShortcut *playAllShortcut() const { return playShortcut; }
    const TopBarRowLayout::Frames &frames() const { return placed; }

    // Runs a pending refresh now.
    void flushRefresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void relayout();
    void nameFocusChanged(bool focused);
    void switchSource(SessionLogSource choice);
    void pauseAllLanes();
    void playAllLanes();

    QPointer<WindowViewModel> model;
    Calls calls;
    CoalescedRefresh *refresher;
    QString shownDocumentName;
    TopBarUtilityPillButton *setup;
    UnderlinedPlainTextField *name;
    TopBarSourcePullDown *source;
    TopBarSectionedUtilityPillButton *baseFilter;
    QWidget *actions;
    TopBarSessionActionButton *pauseAll;
    TopBarSessionActionButton *playAll;
    TopBarSessionActionButton *follow;
    TopBarSessionActionButton *clearAll;
    QShortcut *playShortcut;
    TopBarRowLayout::Frames placed;
};
