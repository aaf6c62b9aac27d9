#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The enumerations of the application settings. Raw values equal the case names; the arrays
// list all cases in their declared order.

enum class AppAppearanceMode { system, light, dark };
enum class LogTextSize { small, medium, large };
enum class WindowReopenPlayState { playAll, pauseAll, preserve };

inline constexpr std::array allAppAppearanceModes{
    AppAppearanceMode::system, AppAppearanceMode::light, AppAppearanceMode::dark};
inline constexpr std::array allLogTextSizes{
    LogTextSize::small, LogTextSize::medium, LogTextSize::large};
inline constexpr std::array allWindowReopenPlayStates{WindowReopenPlayState::playAll,
    WindowReopenPlayState::pauseAll, WindowReopenPlayState::preserve};

QString rawValue(AppAppearanceMode mode);
QString rawValue(LogTextSize size);
QString rawValue(WindowReopenPlayState state);

// Exact (case-sensitive) construction from a raw value; none for any other text.
std::optional<AppAppearanceMode> appAppearanceModeFromRawValue(QStringView text);
std::optional<LogTextSize> logTextSizeFromRawValue(QStringView text);
std::optional<WindowReopenPlayState> windowReopenPlayStateFromRawValue(QStringView text);

// The text stored under "quillmere.logTextSize" read as a size: "extraLarge" (an older size) is
// large, a raw value is its case, anything else or nothing is medium. The row typography reads
// the key with this same rule.
LogTextSize logTextSizeFromStoredValue(const std::optional<QString> &text);
// The factor the rows scale their text by: 0.9, 1.0 or 1.15.
double logTextSizeScale(LogTextSize size);
