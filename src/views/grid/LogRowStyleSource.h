#pragma once

#include "views/grid/LogRow.h"

#include <QObject>

#include <functional>

class AppCoordinator;
class AppSettings;

// Keeps the one row style of the application current. The style is made again only when the
// typography revision, the text size or the file-path setting changes; the typography preset is
// read then, once for all rows (so a preset changed in the defaults shows at the next revision,
// which the settings window raises with it). Main thread only.
class LogRowStyleSource final : public QObject {
    Q_OBJECT
public:
    // What the style reads when it is made.
    struct Inputs {
        std::function<qint64()> typographyRevision;
        std::function<LogTextSize()> textSize;
        std::function<bool()> showLogFilepath;
        std::function<LogCellTypographyPreset()> preset;
    };

    explicit LogRowStyleSource(Inputs inputs, QObject *parent = nullptr);

    // The source of the coordinator's windows: made on first use as a child of the coordinator,
    // watching it and the settings, with the preset read from the standard defaults.
    static LogRowStyleSource &of(AppCoordinator &coordinator, AppSettings &settings);

    const LogRowStylePtr &style() const { return current; }

    // Reads the inputs and makes a new style when they differ from the current one's.
    void refresh();

    // How many times the preset was read, for the tests that keep it off the drawing path.
    int presetReads() const { return reads; }

signals:
    void styleChanged();

private:
    Inputs inputs;
    LogRowStylePtr current;
    int reads = 0;
};
