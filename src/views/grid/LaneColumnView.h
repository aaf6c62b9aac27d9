#pragma once

#include "filter/FilterDiagnostic.h"
#include "model/LaneColorTokens.h"
#include "model/LaneModel.h"
#include "views/style/ViewColors.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class AppCoordinator;
class AppSettings;
class CoalescedRefresh;
class FilterTokenField;
class LaneColumnHeader;
class LaneEditPanel;
class LaneLogListView;
class QAbstractButton;
class QLabel;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;
class Scheduler;
class WindowViewModel;
struct WindowState;

// The display colours of one lane colour, always those of the nearest preset's lane colour,
// never of the raw text. They are derived (colour-space mixing) only when the colour or the
// appearance moved since the cache was filled.
class LaneColorTokenCache {
public:
    // The four steps: nearest preset, its step "9", the preset's lane colour, the tokens.
    static LaneColorTokens derive(const QString &hex, Appearance appearance);

    // The cached tokens when they were made for this colour and appearance; otherwise fresh
    // ones, not stored.
    LaneColorTokens tokens(const QString &hex, Appearance appearance) const;
    // Fills the cache for this colour and appearance.
    void refresh(const QString &hex, Appearance appearance);
    bool holds(const QString &hex, Appearance appearance) const;
    // How many times tokens were derived.
    int derivations() const { return derived; }

private:
    std::optional<LaneColorTokens> cached;
    QString cachedHex;
    std::optional<Appearance> cachedAppearance;
    mutable int derived = 0;
};

// The editing flow of one lane's column, apart from its widgets: the working copy (draft) while
// the lane is edited, the last commit's error and the done request handed to the editor.
class LaneColumnEditFlow {
public:
    LaneColumnEditFlow(WindowViewModel &session, QUuid laneID);

    // Follows the session's editing set; returns whether the lane went into or out of editing.
    // Going in takes a copy of the lane as the draft, going out drops it.
    bool syncWithSession();
    bool isEditing() const { return editing; }

    // The title pill: begins editing, or while editing asks the editor to commit.
    void toggleEditing();
    bool isDoneRequested() const { return doneRequested; }
    void setDoneRequested(bool requested);
    // Told when a done request is raised.
    void setOnDoneRequested(std::function<void()> callback)
    {
        onDoneRequested = std::move(callback);
    }

    // The editor's binding: the draft, else the lane in the document, else a new default lane.
    LaneModel draftLane() const;
    void setDraftLane(const LaneModel &lane);
    const std::optional<LaneModel> &draft() const { return editDraft; }

    // The editor's Done: commits the draft; an error keeps the editor open and is shown under
    // it; success drops the draft.
    std::optional<QString> commitEditing(bool matchAll);
    // The editor's Cancel: restores the lane and leaves editing.
    void cancelEditing();
    const std::optional<QString> &error() const { return editError; }

    // The colour the column draws in: the draft's while there is one.
    QString currentColorHex() const;

    // What a draft falls back to when the lane is gone.
    static LaneModel defaultLane();

private:
    const LaneModel *lane() const;

    WindowViewModel &session;
    QUuid laneID;
    bool editing = false;
    std::optional<LaneModel> editDraft;
    std::optional<QString> editError;
    bool doneRequested = false;
    std::function<void()> onDoneRequested;
};

// What the lane's search bar shows.
struct LaneSearchBarState {
    QString text; // the lane's message filter
    bool clearVisible = false;
    // The message field's diagnostics against the window's base filter.
    QList<FilterDiagnostic> diagnostics;

    bool operator==(const LaneSearchBarState &) const = default;
};
LaneSearchBarState laneSearchBarState(const LaneModel &lane, const WindowState &document);

// One lane's column in the lane grid: its header, then its editor while the lane is edited, else
// its search bar above its log list. It finds the lane in the window's document by ID and draws
// nothing once the lane is gone; every action goes to the window's session.
class LaneColumnView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchRowHeight = 22;
    static constexpr int searchRowVerticalPadding = 8;
    static constexpr int searchRowLeading = 18;
    static constexpr int searchRowTrailing = 8;
    static constexpr int searchRowSpacing = 8;
    static constexpr int searchButtonWidth = 8;
    static constexpr int searchIconSize = 11;
    static constexpr int clearButtonSize = 18;
    static constexpr int drawerAnimationMs = 200;

    LaneColumnView(WindowViewModel &session, AppCoordinator &coordinator, AppSettings &settings,
        QUuid laneID, QWidget *parent = nullptr);
    ~LaneColumnView() override;

    QUuid laneID() const { return lane; }

    // What the grid's column host passes. The host sets the column's geometry; the width is
    // the column's size hint.
    void setColumnWidth(double width);
    double columnWidth() const { return width; }
    // Height kept free under the list (or the editor): the detail drawer's while it is open.
    // A change of the drawer flag animates the padding over 0.2 s.
    void setLogBottomInset(double inset);
    void setDetailDrawerOpen(bool open);
    double logBottomInset() const { return bottomInset; }
    bool isDetailDrawerOpen() const { return drawerOpen; }
    // Asks the grid to duplicate a lane; without it the coordinator duplicates it.
    void setOnDuplicateLane(std::function<void(const QUuid &)> callback);
    // The clock of the pulse glow (the session's by default).
    void setScheduler(Scheduler &scheduler);
    void setAppearance(Appearance appearance);

    // The body is empty while the lane is not in the document.
    bool showsLane() const { return present; }
    const LaneColorTokens &colorTokens() const { return tokens; }
    const LaneColorTokenCache &tokenCache() const { return cache; }
    LaneColumnEditFlow &editFlow() { return flow; }
    // Runs a pending refresh at once.
    void flushRefresh();

    LaneColumnHeader *header() const { return headerView; }
    FilterTokenField *searchField() const { return search; }
    QAbstractButton *searchButton() const { return searchFocus; }
    QAbstractButton *clearSearchButton() const { return clear; }
    LaneEditPanel *editorPanel() const { return editor; }
    QLabel *editErrorLabel() const { return errorLabel; }
    LaneLogListView *logList() const { return list; }
    // The padding under the list or the editor, as it is now.
    int contentBottomPadding() const;

    QSize sizeHint() const override;

    // The editor's callbacks.
    std::optional<QString> commitEditing(bool matchAll);
    void cancelEditing();
    void setSearchText(const QString &text);
    void clearSearch();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Over the column anywhere: the list shows its scroll indicator.
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void connectHeader();
    void refresh();
    void refreshTokens();
    void openEditor();
    void closeEditor();
    void showError();
    void applyBottomPadding(int padding);
    void duplicateLane();
    void removeLane();

    WindowViewModel &session;
    AppCoordinator &coordinator;
    AppSettings &settings;
    QUuid lane;
    Scheduler *clock;
    double width = LaneModel::standardWidth;
    double bottomInset = 0;
    bool drawerOpen = false;
    std::function<void(const QUuid &)> onDuplicateLane;
    Appearance appearance = Appearance::dark;
    LaneColorTokenCache cache;
    LaneColorTokens tokens;
    LaneColumnEditFlow flow;
    bool present = true;
    std::optional<LaneSearchBarState> searchState;

    CoalescedRefresh *refresher;
    LaneColumnHeader *headerView;
    QStackedWidget *content;
    QWidget *editorPage;
    QVBoxLayout *editorLayout;
    LaneEditPanel *editor = nullptr;
    QLabel *errorLabel;
    QWidget *listPage;
    QVBoxLayout *listPageLayout;
    QAbstractButton *searchFocus;
    FilterTokenField *search;
    QAbstractButton *clear;
    LaneLogListView *list;
    QVariantAnimation *paddingAnimation;
    int bottomPadding = 0;
};
