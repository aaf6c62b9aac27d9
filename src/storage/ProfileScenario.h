#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <array>
#include <optional>

// A launch that opens one fixed window for measuring performance instead of restoring the
// saved windows.
enum class ProfileScenario { firehoseUI, syntheticLoad, blankNoStream };

inline constexpr std::array allProfileScenarios{ProfileScenario::firehoseUI,
                                                ProfileScenario::syntheticLoad,
                                                ProfileScenario::blankNoStream};

// "firehose-ui", "synthetic-load", "blank-no-stream".
QString rawValue(ProfileScenario scenario);
std::optional<ProfileScenario> profileScenarioFromRawValue(QStringView text);

// QUILLMERE_PROFILE_SCENARIO, trimmed, when it names a scenario exactly; otherwise
// QUILLMERE_STRESS_SESSION set to exactly "1" gives the synthetic load; otherwise none.
std::optional<ProfileScenario> profileScenarioFromEnvironment(
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
