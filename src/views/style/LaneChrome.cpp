#include "views/style/LaneChrome.h"

#include "views/style/ViewColors.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

void applyChrome(QWidget *window)
{
    if (window->testAttribute(Qt::WA_TranslucentBackground))
        window->setAttribute(Qt::WA_TranslucentBackground, false);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    const QColor grey = LaneChrome::chromeGrey(LaneChrome::applicationIsDark());
    if (palette.color(QPalette::Window) != grey) {
        palette.setColor(QPalette::Window, grey);
        window->setPalette(palette);
    }
}

// Lives as a child of its window and applies the chrome again whenever it could have changed.
class ChromeKeeper final : public QObject {
public:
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
        followScreen(handle->screen());
    }

    void followScreen(QScreen *screen)
    {
        if (screen == followedScreen)
            return;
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
    return ViewColors::color(
        NamedColor::windowBackground, dark ? Appearance::dark : Appearance::light);
}

bool LaneChrome::applicationIsDark()
{
    const QPalette palette = QApplication::palette();
    return palette.color(QPalette::Window).lightness()
        < palette.color(QPalette::WindowText).lightness();
}

void LaneChrome::configureWindow(QWidget *window)
{
    if (!window)
        return;
    applyChrome(window);
    if (!window->findChild<QObject *>(
            QLatin1String(ChromeKeeper::name), Qt::FindDirectChildrenOnly))
        new ChromeKeeper(window);
}
