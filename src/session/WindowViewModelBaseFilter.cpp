// Applying a window's base filter and its short form on the top bar.

#include "session/WindowViewModel.h"

#include "filter/BaseFilterComparison.h"
#include "filter/FilterDiagnostic.h"
#include "filter/PredicateCompiler.h"
#include "filter/PredicateText.h"
#include "filter/RawPredicateValidator.h"

// Checks an edited base filter, stores it in the window's document and restarts whatever feeds the
// lanes. Every rejection returns its message before the document is touched, so a failed apply
// leaves the old filter in force. The field config, its predicate and the global flag are written
// together, and the summary is derived from those same three fields.
std::optional<QString> WindowViewModel::applyBaseFilter(
    const FieldConfig &edited, bool allowUnfiltered)
{
    if (auto message = FilterDiagnostic::firstErrorMessage(
            filterDiagnostics(edited, edited.usesRawPredicate, FilterAuthoringRole::base())))
        return message;
    FieldConfig filter = edited;
    clearIfNoOp(filter);
    const QString predicate = WindowState::derivedBasePredicate(filter);
    bool global = false;
    // A filter that narrows nothing is refused with a text to confirm, and only a call with
    // allowUnfiltered set stores it, marked as global.
    if (isNoOpFilter(filter)) {
        if (!allowUnfiltered)
            return confirmGlobalStreamText;
        global = true;
    } else {
        if (auto message = rawPredicateValidationError(predicate))
            return message;
        if (!isMeaningfulPredicate(predicate))
            return narrowStreamText;
    }
    // A change that selects the same entries (levels reordered, the level chooser expanded) is
    // stored without stopping the stream or clearing the lanes.
    const bool sameEntries = sameFilterValues(filter, doc.baseFieldConfig)
        && global == doc.baseUsesGlobalLogStream && !streamErrorText
        && (isArchive() ? !isArchiveMissing() : streaming);
    // sameEntries had to be worked out before this, because the old filter is overwritten here.
    doc.baseFieldConfig = std::move(filter);
    doc.basePredicate = predicate;
    doc.baseUsesGlobalLogStream = global;
    emit documentChanged();
    scheduleSave();
    setHasUserEdits(true);
    if (sameEntries)
        return std::nullopt;
    if (isArchive()) {
        reloadArchiveLanes();
    } else {
        // The buffers are cleared between stop and start, so entries chosen by the old filter
        // don't mix with the new ones.
        stopStreaming();
        clearBuffers();
        startStreaming();
    }
    return std::nullopt;
}

BaseFilterNavDetail WindowViewModel::baseFilterSummary() const
{
    if (doc.baseUsesGlobalLogStream)
        return BaseFilterNavDetail::placeholder(QStringLiteral("No filter"));
    if (isMeaningfulPredicate(doc.basePredicate)) {
        QList<BaseFilterNavSummary::Slice> slices
            = BaseFilterNavSummary::slices(doc.baseFieldConfig);
        if (!slices.isEmpty())
            return BaseFilterNavDetail::filterSlices(std::move(slices));
    }
    return BaseFilterNavDetail::placeholder(QStringLiteral("Choose base filter"));
}
