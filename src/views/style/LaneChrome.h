#pragma once

#include "views/style/ViewColors.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

#include <functional>

// The log windows' chrome. Linux window managers draw the title bar, so what is left is an
// opaque window whose background is the chrome grey of the current appearance.
namespace LaneChrome {

// Opaque grey: 0.18 under a dark appearance, 0.98 under a light one.
QColor chromeGrey(bool dark);

// Whether the application's palette is a dark one.
bool applicationIsDark();

// Gives `window` its chrome, and keeps it: the chrome is applied again when the window's palette,
// style or theme change and when it moves to another screen or its screen's density changes.
// (Qt has no notification for a change of the screen's colour profile.) Calling it again is
// harmless.
void configureWindow(QWidget *window);

// The log window's background and a lane search bar's fill, by appearance.
QColor windowBackgroundColor(Appearance appearance);
QColor searchFieldFillColor(Appearance appearance);
// Paints `window` in the window background of the application's appearance.
void applyWindowBackground(QWidget *window);

// The size of the session-name field for `name`: its width in the system font of 16 semibold
// (an empty name measures as one space), rounded up, plus 40; 40 high.
QSizeF sessionTitleSize(const QString &name);
// The same with the text measured by `measure`.
QSizeF sessionTitleSize(const QString &name, const std::function<qreal(const QString &)> &measure);

// How far a window's content starts below its frame's top: what the frame adds to the content,
// and never less than 28.
qreal titlebarInset(qreal frameHeight, qreal contentHeight);

// A vertical rule in the separator colour, 1 wide, as tall as it is laid out.
class VerticalDivider final : public QWidget {
public:
    explicit VerticalDivider(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(1, 1); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A horizontal rule in the separator colour, `height` high, as wide as it is laid out.
class HorizontalDivider final : public QWidget {
public:
    explicit HorizontalDivider(int height = 1, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(1, ruleHeight); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int ruleHeight;
};

// The dividers' colour: the separator at 0.55.
QColor dividerColor(Appearance appearance = Appearance::dark);

// Fills `rect` in bands of at most 32 lines. The raster engine hands a tall fill to its thread
// pool in runs of lines, and for a one-pixel divider or a lane's list, repainted with every
// batch of a firehose, waking the pool costs many times the fill itself.
void fillInBands(QPainter &painter, const QRect &rect, const QColor &color);

} // namespace LaneChrome

// Reports the titlebar inset of the window that holds `view`: after the view is shown, and
// whenever that window is resized or moved to another screen (a window manager may change its
// decorations then). Each report reaches `onChange` on a later event-loop turn, with the value
// measured at the report; nothing is reported while the view has no window.
class WindowTitlebarInsetReader final : public QObject {
public:
    WindowTitlebarInsetReader(QWidget *view, std::function<void(qreal)> onChange);

    void setOnChange(std::function<void(qreal)> onChange);
    void report();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followWindow();

    QWidget *view;
    QPointer<QWidget> window;
    std::function<void(qreal)> onChange;
};
