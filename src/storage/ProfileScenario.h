#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <array>
#include <optional>

// A launch that opens one fixed window for measuring performance instead of restoring the
// saved windows.
enum class ProfileScenario { firehoseUI, syntheticLoad, blankNoStream };

inline constexpr std::array allProfileScenarios{
    ProfileScenario::firehoseUI, ProfileScenario::syntheticLoad, ProfileScenario::blankNoStream};

// "firehose-ui", "synthetic-load", "blank-no-stream".
QString rawValue(ProfileScenario scenario);
std::optional<ProfileScenario> profileScenarioFromRawValue(QStringView text);

// QUILLMERE_PROFILE_SCENARIO, trimmed, when it names a scenario exactly; otherwise
// QUILLMERE_STRESS_SESSION set to exactly "1" gives the synthetic load; otherwise none.
std::optional<ProfileScenario> profileScenarioFromEnvironment(
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

struct WindowState;

// The fixed windows of the three scenarios. Each call makes a new document with new window and
// lane IDs, dated now, open at quit, reading this machine's log at the "debug" level with the
// empty base filter.
// "Profile: Firehose UI": the two default lanes, streaming the whole log.
WindowState firehoseWindowState();
// "Stress Session": the four networking lanes and twelve lanes of varied filters.
WindowState syntheticLoadWindowState();
// "Profile: Blank (no stream)": the two default lanes, no narrowing filter, so nothing streams.
WindowState blankWindowState();
