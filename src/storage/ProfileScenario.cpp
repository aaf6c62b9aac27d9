#include "storage/ProfileScenario.h"

QString rawValue(ProfileScenario scenario)
{
    switch (scenario) {
    case ProfileScenario::firehoseUI: return QStringLiteral("firehose-ui");
    case ProfileScenario::syntheticLoad: return QStringLiteral("synthetic-load");
    case ProfileScenario::blankNoStream: return QStringLiteral("blank-no-stream");
    }
    return {};
}

std::optional<ProfileScenario> profileScenarioFromRawValue(QStringView text)
{
    for (const ProfileScenario scenario : allProfileScenarios) {
        if (rawValue(scenario) == text)
            return scenario;
    }
    return std::nullopt;
}

std::optional<ProfileScenario> profileScenarioFromEnvironment(const QProcessEnvironment &environment)
{
    const QString scenarioKey = QStringLiteral("QUILLMERE_PROFILE_SCENARIO");
    if (environment.contains(scenarioKey)) {
        const QString value = environment.value(scenarioKey).trimmed();
        if (const auto scenario = profileScenarioFromRawValue(value))
            return scenario;
    }
    const QString stressKey = QStringLiteral("QUILLMERE_STRESS_SESSION");
    if (environment.contains(stressKey))
        return environment.value(stressKey) == u"1" ? std::optional(ProfileScenario::syntheticLoad)
                                                     : std::nullopt;
    return std::nullopt;
}
