#pragma once

#include <QPalette>
#include <QProxyStyle>

#include <chrono>
#include <optional>

class QApplication;

// The application's style: Fusion underneath, with the initial tooltip delay the application
// chooses at launch.
class QuillmereStyle final : public QProxyStyle {
    Q_OBJECT
public:
    explicit QuillmereStyle(QStyle *base = nullptr);

    void setToolTipWakeUpDelay(std::optional<std::chrono::milliseconds> delay)
    {
        toolTipWakeUpDelay = delay;
    }

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr, QStyleHintReturn *returnData = nullptr) const override;

private:
    std::optional<std::chrono::milliseconds> toolTipWakeUpDelay;
};

namespace AppAppearance {

inline constexpr std::chrono::milliseconds initialToolTipDelay{350};

// The fixed dark palette: every window is dark, whatever the desktop's appearance.
QPalette darkPalette();

// Fusion with the dark palette, for the whole application; before any window exists.
void applyDarkAppearance(QApplication &app);

// Tooltips wake up after `delay` (the application's style is made a QuillmereStyle if needed).
void setInitialToolTipDelay(QApplication &app, std::chrono::milliseconds delay);

} // namespace AppAppearance
