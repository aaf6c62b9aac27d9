#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QShortcut;

enum class SheetDismissal {
    byUser, // Cancel, Escape or closing the sheet: the sheet's cancel runs
    presenterChanged, // what presented the sheet went away (or the sheet finished its work)
};

struct SheetOptions {
    // Runs once when the user dismisses the sheet, before it goes; never for the presenter's
    // own dismissal, so a finished Save does not also run the cancel path.
    std::function<void()> onCancel;
    // Whether Escape dismisses the sheet by the user; otherwise Escape does nothing.
    bool escapeCancels = true;
};

// A window's sheets: an overlay over the window's content that dims it, holds the sheets at its
// top centre (the last presented on top), keeps keyboard focus inside the top sheet, and
// blocks the window's shortcuts beneath it except Quit. Mouse input never reaches the content
// beneath; a press on the dimmed backdrop is reported for click-away.
class SheetHost final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetMargin = 12;

    // Covers `content` (its parent) and follows its size; hidden while no sheet is up.
    explicit SheetHost(QWidget *content);
    ~SheetHost() override;

    // Takes `panel` (the host owns it from now on) and shows it on top of the other sheets,
    // focusing its focus widget or its first widget that takes Tab focus.
    void present(QWidget *panel, SheetOptions options = {});
    // Takes the sheet down and deletes it later; a panel the host does not hold is ignored.
    void dismiss(QWidget *panel, SheetDismissal reason);

    QWidget *topSheet() const;
    // The panels, bottom first.
    QList<QWidget *> sheets() const;
    bool isPresenting(const QWidget *panel) const;

    // Where a sheet of size hint `hint` sits in a host of `hostSize`: top centre, inside the
    // margins as far as they leave room.
    static QRect sheetGeometry(QSize hostSize, QSize hint);
    // Shortcuts that still work beneath a sheet: Quit.
    static bool passesBeneathSheets(const QAction *action);
    static bool passesBeneathSheets(const QShortcut *shortcut);

signals:
    void backdropPressed();
    void dismissed(QWidget *panel, SheetDismissal reason);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    friend class SheetFrame;
    struct Sheet {
        QPointer<QWidget> frame;
        QPointer<QWidget> panel;
        QPointer<QWidget> lastFocus;
        SheetOptions options;
    };

    void layoutSheets();
    void focusTopSheet();
    void keepFocusInTopSheet(QWidget *now);
    void cancelByUser(QWidget *frame);
    void removeSheet(std::size_t index, SheetDismissal reason);
    void forgetDestroyed(QObject *gone);
    bool blocksShortcut(QObject *receiver) const;
    void setPresenting(bool presenting);
    QWidget *topFrame() const;

    QPointer<QWidget> content;
    std::vector<Sheet> stack;
    QPointer<QWidget> focusBefore;
    QMetaObject::Connection focusWatch;
    bool filteringApplication = false;
};
