/*
 * Pins how profileScenarioFromEnvironment picks a scenario from two environment variables, and
 * that raw values map back to the scenarios they came from.
 */
#include "storage/ProfileScenario.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfileScenarioEnvironment, ChoosesAsTheVariablesSay)
{
    struct Case {
        std::optional<QString> scenario;
        std::optional<QString> stress;
        std::optional<ProfileScenario> expected;
    };
    // A recognised scenario name wins over the stress flag, so blank-no-stream with 1 stays
    // blankNoStream. Names lose surrounding whitespace but keep their letter case: FIREHOSE-UI is
    // unknown and falls through to the flag, which counts when it is exactly 1.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt},
        {" firehose-ui\n", std::nullopt, ProfileScenario::firehoseUI},
        {"\tsynthetic-load ", std::nullopt, ProfileScenario::syntheticLoad},
        {"blank-no-stream", std::nullopt, ProfileScenario::blankNoStream},
        {"FIREHOSE-UI", std::nullopt, std::nullopt},
        {"FIREHOSE-UI", "1", ProfileScenario::syntheticLoad},
        {"", "1", ProfileScenario::syntheticLoad},
        {"unknown", "0", std::nullopt},
        {std::nullopt, "1", ProfileScenario::syntheticLoad},
        {std::nullopt, "true", std::nullopt},
        {std::nullopt, " 1", std::nullopt},
        {std::nullopt, "", std::nullopt},
        {"blank-no-stream", "1", ProfileScenario::blankNoStream},
    };
    for (const auto &c : cases) {
        QProcessEnvironment environment;
        // An unset variable is left out rather than inserted empty, so both situations are tested.
        if (c.scenario)
            environment.insert("QUILLMERE_PROFILE_SCENARIO", *c.scenario);
        if (c.stress)
            environment.insert("QUILLMERE_STRESS_SESSION", *c.stress);
        EXPECT_EQ(profileScenarioFromEnvironment(environment), c.expected)
            << c.scenario.value_or("<unset>").toStdString() << " / "
            << c.stress.value_or("<unset>").toStdString();
    }
}

TEST(ProfileScenarioEnvironment, RawValuesRoundTrip)
{
    for (const ProfileScenario scenario : allProfileScenarios)
        EXPECT_EQ(profileScenarioFromRawValue(rawValue(scenario)), scenario);
    // The lookup from raw text is exact about letter case.
    EXPECT_EQ(profileScenarioFromRawValue(u"Firehose-ui"), std::nullopt);
}

} // namespace
