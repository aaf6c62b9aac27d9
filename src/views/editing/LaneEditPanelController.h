#pragma once

#include "filter/FilterDiagnostic.h"
#include "model/FieldConfig.h"
#include "model/LaneModel.h"

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

// The decisions of the lane editor, apart from its widgets. It edits the host's working copy
// of the lane through a binding and never stores anything: Cancel and Done go to the host.
//
// A lane whose filter is a raw predicate stays raw while it is edited: its field rows are shown
// disabled with the raw predicate, and Done keeps that predicate. Only `switchToFields` turns it
// into a field filter.
class LaneEditPanelController {
public:
    struct LaneBinding {
        std::function<LaneModel()> get;
        std::function<void(const LaneModel &)> set;
    };
    struct Host {
        LaneBinding lane;
        FieldConfig baseFieldConfig;
        bool parentIsGlobal = false;
        std::function<void()> onCancel;
        // Commits the working copy; tells whether the filter matches everything. The refusal
        // text is the host's to show.
        std::function<std::optional<QString>(bool matchAll)> onDone;
    };

    explicit LaneEditPanelController(Host host);

    LaneModel lane() const { return host.lane.get(); }
    FilterAuthoringRole authoringRole() const;
    QList<FilterDiagnostic> diagnostics() const;
    bool predicateFieldsDisabled() const { return lane().fieldConfig.usesRawPredicate; }

    // The field rows wrote a new filter: stored, and a changed message filter is mirrored into
    // the lane's search text.
    void writeFieldConfig(const FieldConfig &config);
    // After every edit of a field value: the predicate and match mode follow the fields (a raw
    // lane is left alone).
    void syncPredicateFromFields();
    // The predicate the filter rows show.
    QString previewPredicate() const;
    // The user's explicit choice to edit a raw lane with its fields.
    void switchToFields();

    void setTitle(const QString &title);
    void setColorHex(const QString &hex);
    void setTimestampFormat(TimestampFormat format);

    // Done: the matches-everything rule, then the host's commit.
    void commit();
    // Ctrl+Return: commits only when no diagnostic is an error; returns whether it did.
    bool commitIfValid();
    void cancel();

    // The retention slider: positions 0 to 10 over the lane's history options.
    double retentionSliderIndex() const;
    void setRetentionSliderIndex(double value);
    QString retentionValueText(const QLocale &locale = QLocale()) const;

    static int sliderIndexForLimit(qint64 limit);
    static qint64 limitForSliderValue(double value);
    // "10 logs" for the smallest option; otherwise the number grouped as the locale writes it.
    static QString retentionText(qint64 limit, const QLocale &locale = QLocale());

private:
    template <typename Change> void edit(Change change);

    Host host;
};
