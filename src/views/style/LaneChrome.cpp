/*
 * Gives windows their background grey and keeps it current, supplies the colours, sizes and
 * divider widgets that go with it, and reports the height of a window's title bar. Configuring a
 * window paints it once and attaches a single keeper object, which filters the window's events and
 * listens to its screen to apply the grey again. The title bar reader likewise filters events of a
 * view and its window, and delivers each measurement through a queued call. Light or dark is
 * decided from the application's palette.
 */
#include "views/style/LaneChrome.h"

#include "views/style/ViewColors.h"

#include "views/style/TextStyles.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

void applyChrome(QWidget *window)
{
    if (window->testAttribute(Qt::WA_TranslucentBackground))
        window->setAttribute(Qt::WA_TranslucentBackground, false);
    LaneChrome::applyWindowBackground(window);
}

// Lives as a child of its window and applies the chrome again whenever it could have changed.
class ChromeKeeper final : public QObject {
public:
    // The object name by which `configureWindow` recognises a window that already has a keeper.
    static constexpr const char *name = "LaneChromeKeeper";

    explicit ChromeKeeper(QWidget *window)
        : QObject(window)
        , window(window)
    {
        setObjectName(QLatin1String(name));
        window->installEventFilter(this);
        followWindowHandle();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window) {
            switch (event->type()) {
            case QEvent::PaletteChange:
            case QEvent::StyleChange:
            case QEvent::ThemeChange:
            case QEvent::ApplicationPaletteChange:
                applyChrome(window);
                break;
            // The native handle may not exist yet when the keeper is made and can be replaced
            // later, so it is looked up again at these events.
            case QEvent::WinIdChange:
            case QEvent::Show:
                followWindowHandle();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void followWindowHandle()
    {
        QWindow *handle = window->windowHandle();
        if (!handle || handle == followedHandle)
            return;
        followedHandle = handle;
        connect(handle, &QWindow::screenChanged, this, [this](QScreen *screen) {
            followScreen(screen);
            applyChrome(window);
        });
        // `screenChanged` tells only of later moves, so the present screen is followed at once.
        followScreen(handle->screen());
    }

    void followScreen(QScreen *screen)
    {
        if (screen == followedScreen)
            return;
        // Drops the connections to the old screen, so its resolution changes no longer reach this
        // window.
        if (followedScreen)
            disconnect(followedScreen, nullptr, this, nullptr);
        followedScreen = screen;
        if (!screen)
            return;
        const auto reapply = [this] { applyChrome(window); };
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, reapply);
        connect(screen, &QScreen::physicalDotsPerInchChanged, this, reapply);
    }

    QWidget *window;
    QPointer<QWindow> followedHandle;
    QPointer<QScreen> followedScreen;
};

} // namespace

QColor LaneChrome::chromeGrey(bool dark)
{
    return windowBackgroundColor(dark ? Appearance::dark : Appearance::light);
}

QColor LaneChrome::windowBackgroundColor(Appearance appearance)
{
    return ViewColors::color(NamedColor::windowBackground, appearance);
}

QColor LaneChrome::searchFieldFillColor(Appearance appearance)
{
    return ViewColors::color(NamedColor::searchFieldFill, appearance);
}

// Takes light or dark from the application's palette, since the window's own palette is what gets
// overwritten here.
void LaneChrome::applyWindowBackground(QWidget *window)
{
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    const QColor grey = chromeGrey(applicationIsDark());
    // Setting a palette sends a palette change, which makes the keeper call this again; the
    // comparison ends that loop, because the second call finds the grey in place.
    if (palette.color(QPalette::Window) != grey) {
        palette.setColor(QPalette::Window, grey);
        window->setPalette(palette);
    }
}

QSizeF LaneChrome::sessionTitleSize(
    const QString &name, const std::function<qreal(const QString &)> &measure)
{
    // An empty name is measured as one space, so the title keeps a usable width. A text 87.3 wide
    // gives 128 by 40.
    const qreal width = measure(name.isEmpty() ? QStringLiteral(" ") : name);
    return QSizeF(std::ceil(width) + 40, 40);
}

QSizeF LaneChrome::sessionTitleSize(const QString &name)
{
    const QFontMetricsF metrics(TextStyles::systemFont(16, FontWeight::semibold));
    return sessionTitleSize(
        name, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
}

// The frame's extra height, but at least 28: a frame of 830 around content of 800 gives 30, and
// equal heights give 28.
qreal LaneChrome::titlebarInset(qreal frameHeight, qreal contentHeight)
{
    return std::max(frameHeight - contentHeight, qreal(28));
}

QColor LaneChrome::dividerColor(Appearance appearance)
{
    return ViewColors::color(NamedColor::separator, 0.55, appearance);
}

LaneChrome::VerticalDivider::VerticalDivider(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void LaneChrome::fillInBands(QPainter &painter, const QRect &rect, const QColor &color)
{
    constexpr int band = 32;
    // `QRect::bottom()` is the last row inside the rectangle, hence `<=` and the `+ 1`. A height
    // of 70 from row 0 is filled as 32, 32 and 6 rows.
    for (int y = rect.top(); y <= rect.bottom(); y += band)
        painter.fillRect(
            QRect(rect.left(), y, rect.width(), std::min(band, rect.bottom() + 1 - y)), color);
}

void LaneChrome::VerticalDivider::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Only the exposed part is filled, not the full length of the divider.
    fillInBands(painter, event->rect(), dividerColor());
}

LaneChrome::HorizontalDivider::HorizontalDivider(int height, QWidget *parent)
    : QWidget(parent)
    , ruleHeight(height)
{
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LaneChrome::HorizontalDivider::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), dividerColor());
}

// Nothing is reported from here; the first value comes when the view or its window is shown or
// resized, or from `setOnChange`.
WindowTitlebarInsetReader::WindowTitlebarInsetReader(
    QWidget *view, std::function<void(qreal)> onChange)
    : QObject(view)
    , view(view)
    , onChange(std::move(onChange))
{
    view->installEventFilter(this);
    followWindow();
}

void WindowTitlebarInsetReader::setOnChange(std::function<void(qreal)> callback)
{
    onChange = std::move(callback);
    // A new callback gets the present inset without waiting for the next event, provided the
    // window is visible.
    report();
}

void WindowTitlebarInsetReader::report()
{
    followWindow();
    if (!window || !window->isVisible() || !onChange)
        return;
    const qreal inset
        = LaneChrome::titlebarInset(window->frameGeometry().height(), window->geometry().height());
    // Queued so the callback does not run inside the event being filtered, where it could change
    // the layout again. The call carries its own copy of the callback, so replacing it does not
    // redirect a report already posted, and it is dropped if the reader is destroyed first.
    QMetaObject::invokeMethod(
        this, [callback = onChange, inset] { callback(inset); }, Qt::QueuedConnection);
}

void WindowTitlebarInsetReader::followWindow()
{
    // `window()` gives the view itself while the view is top-level.
    QWidget *now = view->window();
    if (now == window)
        return;
    if (window)
        window->removeEventFilter(this);
    window = now;
    if (window && window != view)
        window->installEventFilter(this);
}

bool WindowTitlebarInsetReader::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        // Only the view's own parent change is seen here; one further up is noticed at the next
        // report, which looks the window up first.
        if (watched == view)
            followWindow();
        break;
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::ScreenChangeInternal:
        if (watched == view || watched == window)
            report();
        break;
    default:
        break;
    }
    return false;
}

bool LaneChrome::applicationIsDark()
{
    const QPalette palette = QApplication::palette();
    // Dark means the background is darker than the text on it; equal lightness counts as light.
    return palette.color(QPalette::Window).lightness()
        < palette.color(QPalette::WindowText).lightness();
}

void LaneChrome::configureWindow(QWidget *window)
{
    if (!window)
        return;
    applyChrome(window);
    // Makes repeated calls harmless: a second keeper is not added. Only direct children are
    // searched, so the keeper of a window nested deeper is not taken for this one's.
    if (!window->findChild<QObject *>(
            QLatin1String(ChromeKeeper::name), Qt::FindDirectChildrenOnly))
        new ChromeKeeper(window);
}
