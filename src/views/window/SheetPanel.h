#pragma once

#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"
#include "views/window/SheetHost.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// The body of a window sheet: a leading-aligned column with padding 20 on every edge and a
// fixed width, a semibold title in the title-2 font, and whatever the sheet adds below it.
//
// Return clicks the sheet's one default button while that button is enabled, whichever child
// has focus; no other button reacts to Return. Escape and the sheet's Cancel button end the
// sheet as the user's dismissal, which runs its presenter's cancel, or Escape does nothing for a
// sheet that the user cannot dismiss.
class SheetPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 20;

    SheetPanel(int width, int spacing, const QString &title, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return title; }
    QPushButton *defaultButton() const { return defaultChoice; }

    // Shows the panel in `host` (which takes it), with its own cancel action as the user's
    // dismissal. A presenter that passes its own cancel presents the panel on the host directly.
    void presentIn(SheetHost &host);
    // The host this panel is shown in; none while it is in none.
    SheetHost *host() const;
    // The user's Cancel: the panel leaves its host, whose cancel for it runs. Outside a host the
    // panel's own cancel action runs.
    void cancelByUser();
    // The panel leaves its host without its cancel: what presented it no longer asks for it.
    void dismissQuietly();

    // A label that shows `text` as it is, in `style` and `color`, wrapping onto more lines as
    // it needs.
    static QLabel *makeText(const QString &text, TextStyle style, NamedColor color,
        std::optional<FontWeight> weight = std::nullopt, QWidget *parent = nullptr);
    static void setTextColor(QWidget *widget, NamedColor color);

    // As tall as its content at its fixed width, wrapped texts included.
    QSize sizeHint() const override;

protected:
    // Runs a caller's action; an action left empty does nothing.
    static void run(const std::function<void()> &action);

    QVBoxLayout *column() const { return body; }
    // A button with a fixed label; it reacts to Return only when made the default.
    QPushButton *makeButton(const QString &label);
    // Buttons pushed to the trailing edge by a flexible space, in the order given.
    QHBoxLayout *addTrailingButtons(std::initializer_list<QPushButton *> buttons);
    // The button that Return clicks; none for no default.
    void setDefaultButton(QPushButton *button);
    // What the user's dismissal runs, and whether Escape is that dismissal.
    void setCancelAction(std::function<void()> action, bool escapeCancels = true);

    void keyPressEvent(QKeyEvent *event) override;

private:
    QVBoxLayout *body;
    QLabel *title;
    QPointer<QPushButton> defaultChoice;
    std::function<void()> cancelAction;
    bool escapeCancels = true;
};
