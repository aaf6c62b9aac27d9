/*
 * Each edit here is a round trip: read the lane through the host's `get`, change the copy, write
 * it back through `set`, so no lane state is kept between calls. A change of the filter fields
 * takes two calls, `writeFieldConfig` to store the fields and then `syncPredicateFromFields` to
 * compile them. `commit` settles the match mode before it reports to the host.
 */
#include "views/editing/LaneEditPanelController.h"

#include "filter/PredicateCompiler.h"

#include <algorithm>
#include <cmath>

namespace {

const QString falsePredicate = QStringLiteral("FALSEPREDICATE");
const QString truePredicate = QStringLiteral("TRUEPREDICATE");

} // namespace

LaneEditPanelController::LaneEditPanelController(Host value)
    : host(std::move(value))
{
}

// The copy is written back even when `change` returns early without touching it, so `set` runs
// once for each call.
template <typename Change> void LaneEditPanelController::edit(Change change)
{
    LaneModel lane = host.lane.get();
    change(lane);
    host.lane.set(lane);
}

FilterAuthoringRole LaneEditPanelController::authoringRole() const
{
    return FilterAuthoringRole::lane(host.baseFieldConfig, host.parentIsGlobal);
}

QList<FilterDiagnostic> LaneEditPanelController::diagnostics() const
{
    const FieldConfig config = lane().fieldConfig;
    return filterDiagnostics(config, config.usesRawPredicate, authoringRole());
}

void LaneEditPanelController::writeFieldConfig(const FieldConfig &config)
{
    edit([&](LaneModel &lane) {
        // Compared before the assignment, which would make both sides equal. An edit of another
        // field therefore leaves a search text that differs from the message filter alone.
        const bool messageChanged = lane.fieldConfig.messageContains != config.messageContains;
        lane.fieldConfig = config;
        if (messageChanged && lane.localSearchText != config.messageContains)
            lane.localSearchText = config.messageContains;
    });
}

void LaneEditPanelController::syncPredicateFromFields()
{
    edit([](LaneModel &lane) {
        if (lane.fieldConfig.usesRawPredicate)
            return;
        const QString predicate = compiledPredicate(lane.fieldConfig);
        // A compiled FALSEPREDICATE leaves the match mode as it was: a lane in mode All stays in
        // All while FALSEPREDICATE is stored as its predicate. Any other result turns filtering
        // on.
        if (predicate != falsePredicate)
            lane.matchMode = MatchMode::Filtered;
        lane.predicate = predicate;
    });
}

QString LaneEditPanelController::previewPredicate() const
{
    const LaneModel current = lane();
    if (current.fieldConfig.usesRawPredicate)
        return current.fieldConfig.rawPredicate.isEmpty() ? falsePredicate
                                                          : current.fieldConfig.rawPredicate;
    const QString predicate = compiledPredicate(current.fieldConfig);
    if (predicate != falsePredicate)
        return predicate;
    // Reached when the fields compile to FALSEPREDICATE; the match mode then decides, so a lane in
    // All previews as TRUEPREDICATE.
    return current.matchMode == MatchMode::All ? truePredicate : falsePredicate;
}

void LaneEditPanelController::switchToFields()
{
    if (!lane().fieldConfig.usesRawPredicate)
        return;
    // The flag has to be cleared first, because `syncPredicateFromFields` returns at once on a raw
    // lane.
    edit([](LaneModel &lane) { lane.fieldConfig.usesRawPredicate = false; });
    syncPredicateFromFields();
}

void LaneEditPanelController::setTitle(const QString &title)
{
    edit([&](LaneModel &lane) { lane.title = title; });
}

void LaneEditPanelController::setColorHex(const QString &hex)
{
    edit([&](LaneModel &lane) { lane.colorHex = hex; });
}

void LaneEditPanelController::setTimestampFormat(TimestampFormat format)
{
    edit([&](LaneModel &lane) { lane.timestampFormat = format; });
}

void LaneEditPanelController::commit()
{
    bool everything = false;
    edit([&](LaneModel &lane) {
        everything = matchesEverything(lane.fieldConfig);
        if (!everything)
            return;
        // A raw predicate that matches everything changes the mode only; its text stays as
        // written.
        lane.matchMode = MatchMode::All;
        if (!lane.fieldConfig.usesRawPredicate)
            lane.predicate = truePredicate;
    });
    // Called after `edit` has written the lane back, so the host commits a copy that already has
    // the final mode.
    if (host.onDone)
        host.onDone(everything);
}

bool LaneEditPanelController::commitIfValid()
{
    if (FilterDiagnostic::firstErrorMessage(diagnostics()))
        return false;
    commit();
    return true;
}

void LaneEditPanelController::cancel()
{
    if (host.onCancel)
        host.onCancel();
}

int LaneEditPanelController::sliderIndexForLimit(qint64 limit)
{
    return LaneModel::historyLimitOptionIndex(limit);
}

qint64 LaneEditPanelController::limitForSliderValue(double value)
{
    const auto &options = LaneModel::historyLimitOptions;
    // NaN and infinities become 0, since a NaN would pass through the clamp and has no valid
    // index. With positions 0 to 10, 3.6 picks option 4, 12 picks option 10 and -2 picks option 0.
    const double rounded = std::isfinite(value) ? std::round(value) : 0;
    const auto index = std::clamp(rounded, 0.0, double(options.size() - 1));
    return options[std::size_t(index)];
}

QString LaneEditPanelController::retentionText(qint64 limit, const QLocale &locale)
{
    const QString number = limit == LaneModel::historyLimitOptions.front() ? QString::number(limit)
                                                                           : locale.toString(limit);
    return number + QStringLiteral(" logs");
}

double LaneEditPanelController::retentionSliderIndex() const
{
    return sliderIndexForLimit(lane().retentionHistoryLimit);
}

void LaneEditPanelController::setRetentionSliderIndex(double value)
{
    const qint64 limit = limitForSliderValue(value);
    edit([&](LaneModel &lane) { lane.retentionHistoryLimit = limit; });
}

QString LaneEditPanelController::retentionValueText(const QLocale &locale) const
{
    return retentionText(lane().retentionHistoryLimit, locale);
}
