/*
 * Holds the draft of a base filter and decides when it is applied, refused or dropped. Edits
 * change `editing`, while `applied` keeps the last accepted filter for comparison. Saving,
 * autosaving and clicking away all reach apply(), where the onSave hook can refuse. A filter that
 * restricts nothing goes through a confirmation first, unless that is suppressed. Each change of
 * state is reported by notify(), and once `closed` is set the sheet applies nothing more.
 */
#include "views/editing/BaseFilterSheetController.h"

#include "filter/BaseFilterComparison.h"
#include "filter/FilterDiagnostic.h"
#include "filter/PredicateCompiler.h"
#include "filter/PredicateText.h"
#include "views/editing/FilterFocusGroup.h"

BaseFilterSheetController::BaseFilterSheetController(const FieldConfig &current, Hooks hooks)
    : hooks(std::move(hooks))
    , editing(current)
    , applied(current)
{
    // Raw text that was in use counts as typed, so a trip to Simple and back restores it instead
    // of compiling the fields.
    if (current.usesRawPredicate && !current.rawPredicate.trimmed().isEmpty())
        typedRaw = current.rawPredicate;
}

bool BaseFilterSheetController::hasBlockingError() const
{
    // Raw mode never blocks here: save() makes its own check, and must be reached for the invalid
    // report to be revealed.
    if (editing.usesRawPredicate)
        return false;
    return FilterDiagnostic::firstErrorMessage(
        filterDiagnostics(editing, false, FilterAuthoringRole::base()))
        .has_value();
}

bool BaseFilterSheetController::draftHasError() const
{
    // Unlike hasBlockingError(), this also judges raw text, so neither autosaving nor clicking
    // away applies a broken predicate.
    return FilterDiagnostic::firstErrorMessage(
        filterDiagnostics(editing, editing.usesRawPredicate, FilterAuthoringRole::base()))
        .has_value();
}

AdvancedPredicateBanner BaseFilterSheetController::banner() const
{
    return AdvancedPredicateBanner::evaluate(editing.rawPredicate, revealInvalid);
}

QString BaseFilterSheetController::specialOperatorsLinkText() const
{
    return specialOperatorsShown ? QStringLiteral("Hide special operators.")
                                 : QStringLiteral("See special operators.");
}

void BaseFilterSheetController::switchToAdvanced()
{
    if (!editing.usesRawPredicate) {
        // Typed text wins over a compiled one. Otherwise the fields are compiled, and a result of
        // FALSEPREDICATE becomes an empty editor rather than text to delete.
        if (typedRaw) {
            editing.rawPredicate = *typedRaw;
        } else {
            const QString compiled = compiledPredicate(editing);
            editing.rawPredicate = compiled == u"FALSEPREDICATE" ? QString() : compiled;
        }
        editing.usesRawPredicate = true;
    }
    specialOperatorsShown = false;
    error.reset();
    revealInvalid = false;
    notify();
}

void BaseFilterSheetController::switchToSimple()
{
    if (editing.usesRawPredicate) {
        // Clearing the raw text clears the simple fields too, apart from the compact level
        // display. With text present, the fields return as they were before the switch.
        if (isEmptyPredicateText(editing.rawPredicate)) {
            const bool compact = editing.logLevelsCompact;
            const QString raw = editing.rawPredicate;
            editing = FieldConfig{};
            editing.logLevelsCompact = compact;
            editing.rawPredicate = raw;
        }
        editing.usesRawPredicate = false;
    }
    specialOperatorsShown = false;
    error.reset();
    revealInvalid = false;
    notify();
}

void BaseFilterSheetController::save()
{
    if (closed)
        return;
    // Evaluated with reveal on, since `revealInvalid` may still be off and would hide the very
    // error looked for.
    if (editing.usesRawPredicate
        && AdvancedPredicateBanner::evaluate(editing.rawPredicate, true)
            == AdvancedPredicateBanner::invalid()) {
        revealInvalid = true;
        notify();
        return;
    }
    if (!isNoOpFilter(editing)) {
        apply(false, true);
        return;
    }
    if (hooks.suppressConfirm && hooks.suppressConfirm()) {
        apply(true, true);
        return;
    }
    // The sheet stays open and nothing is applied until confirmUnfiltered() or cancelConfirm()
    // answers. The checkbox starts unticked each time.
    confirming = true;
    dontShowAgain = false;
    notify();
    if (hooks.presentConfirm)
        hooks.presentConfirm();
}

bool BaseFilterSheetController::handleCommandReturn(int key, Qt::KeyboardModifiers modifiers)
{
    if (!isCommandReturnKeyPress(key, modifiers))
        return false;
    // The key press counts as handled even if an error stops the save, so it goes no further.
    saveIfValid();
    return true;
}

void BaseFilterSheetController::saveIfValid()
{
    if (!hasBlockingError())
        save();
}

void BaseFilterSheetController::cancel()
{
    discardWithoutSaving = true;
    close();
}

void BaseFilterSheetController::fieldChanged()
{
    error.reset();
    notify();
}

void BaseFilterSheetController::setRawPredicate(const QString &text)
{
    editing.rawPredicate = text;
    // Blank text is not remembered, so the next switch from Simple compiles the fields again.
    if (text.trimmed().isEmpty())
        typedRaw.reset();
    else
        typedRaw = text;
    error.reset();
    revealInvalid = false;
    notify();
}

void BaseFilterSheetController::setDontShowConfirmAgain(bool on)
{
    dontShowAgain = on;
}

void BaseFilterSheetController::confirmUnfiltered()
{
    if (!confirming)
        return;
    // The confirmation goes before the filter is applied, so nothing is applied under a sheet
    // that is still up, and the choice is remembered only for a filter that was accepted.
    confirming = false;
    // Copied before the hook runs, because closing the confirmation may call back into this
    // object.
    const bool remember = dontShowAgain;
    if (hooks.closeConfirm)
        hooks.closeConfirm();
    apply(true, true);
    // apply() was asked to dismiss, so `closed` is set only if the filter was accepted.
    if (remember && closed && hooks.storeSuppressConfirm)
        hooks.storeSuppressConfirm();
}

void BaseFilterSheetController::cancelConfirm()
{
    if (!confirming)
        return;
    confirming = false;
    if (hooks.closeConfirm)
        hooks.closeConfirm();
    notify();
}

void BaseFilterSheetController::toggleSpecialOperators()
{
    specialOperatorsShown = !specialOperatorsShown;
    notify();
}

bool BaseFilterSheetController::handleOpenUrl(const QUrl &url)
{
    if (url.scheme() != specialOperatorsScheme)
        return false;
    toggleSpecialOperators();
    return true;
}

bool BaseFilterSheetController::shouldAutosave() const
{
    // The compact level display is compared separately, so changing that alone is enough to
    // autosave.
    const bool changed = !sameFilterValues(editing, applied)
        || editing.logLevelsCompact != applied.logLevelsCompact;
    // A filter that restricts nothing is never autosaved, as it needs the user's confirmation.
    return changed && !draftHasError() && !isNoOpFilter(editing);
}

void BaseFilterSheetController::autosaveIfNeeded()
{
    if (!closed && shouldAutosave())
        apply(false, false);
}

BaseFilterSheetController::ClickAway BaseFilterSheetController::clickAway()
{
    if (closed)
        return ClickAway::dismissed;
    // An open confirmation is withdrawn first; the click then acts on the draft itself.
    if (confirming)
        cancelConfirm();
    if (draftHasError()) {
        if (editing.usesRawPredicate)
            revealInvalid = true;
        notify();
        return ClickAway::kept;
    }
    if (shouldAutosave()) {
        apply(false, true);
        // A refusal from onSave leaves `closed` unset, and the sheet stays up with the error.
        return closed ? ClickAway::dismissed : ClickAway::kept;
    }
    // What is left is an unchanged draft or one that restricts nothing, and it is dropped.
    discardWithoutSaving = true;
    close();
    return ClickAway::dismissed;
}

void BaseFilterSheetController::disappeared()
{
    if (closed)
        return;
    // Covers a sheet that vanished without a button or a click away. Its draft is saved if fit,
    // and a refusal here does not stop the closing.
    if (!discardWithoutSaving)
        autosaveIfNeeded();
    discardWithoutSaving = true;
    close();
}

void BaseFilterSheetController::apply(bool allowUnfiltered, bool dismiss)
{
    // The hook returns a text to refuse and nothing to accept; without a hook the filter counts as
    // accepted. A refusal leaves `applied` alone, so the draft still differs and can be tried
    // again.
    std::optional<QString> refusal
        = hooks.onSave ? hooks.onSave(editing, allowUnfiltered) : std::optional<QString>{};
    if (refusal) {
        error = std::move(refusal);
        notify();
        return;
    }
    applied = editing;
    typedRaw.reset();
    error.reset();
    if (dismiss) {
        discardWithoutSaving = true;
        close();
        return;
    }
    notify();
}

void BaseFilterSheetController::close()
{
    if (closed)
        return;
    // Set before the hook, so that a disappeared() call made while the sheet closes returns at
    // once.
    closed = true;
    if (hooks.closeSheet)
        hooks.closeSheet();
}

void BaseFilterSheetController::notify()
{
    if (hooks.changed)
        hooks.changed();
}
