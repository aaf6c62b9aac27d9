#pragma once

#include <QProcessEnvironment>

// What the process environment says about how the application was started. Read once at
// start-up and handed to whoever needs it, so that tests can choose it.
struct LaunchEnvironment {
    static inline const QString unitTestHostVariable
        = QStringLiteral("XCTestConfigurationFilePath");

    // Started by a unit-test host: no windows, no updater, quitting at once, reopening nothing.
    bool isRunningUnitTests = false;

    // The variable counts when it is present, whatever its value (even empty).
    static LaunchEnvironment from(const QProcessEnvironment &environment)
    {
        return {environment.contains(unitTestHostVariable)};
    }
    static LaunchEnvironment fromProcess()
    {
        return from(QProcessEnvironment::systemEnvironment());
    }
};
