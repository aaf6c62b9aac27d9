#pragma once

#include "model/FieldConfig.h"
#include "views/editing/AdvancedPredicateBanner.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the base filter sheet decides, without its widgets: the draft filter in Simple (fields)
// or Advanced (raw predicate) mode, Save with the confirmation of an unfiltered stream, the
// quiet save on Return or when the sheet is left, and the help's in-sheet link.
class BaseFilterSheetController {
public:
    struct Hooks {
        // Applies the filter to the window: nothing when accepted, else the refusal shown.
        std::function<std::optional<QString>(const FieldConfig &, bool allowUnfiltered)> onSave;
        // "Don't show this again" for the unfiltered-stream confirmation: read, and stored on.
        std::function<bool()> suppressConfirm;
        std::function<void()> storeSuppressConfirm;
        // Takes the sheet down (also the confirmation above it). Never a cancel.
        std::function<void()> closeSheet;
        std::function<void()> presentConfirm;
        std::function<void()> closeConfirm;
        // Something the widgets show has changed.
        std::function<void()> changed;
    };

    enum class ClickAway { dismissed, kept };

    static inline const QString confirmTitle = QStringLiteral("Use unfiltered log stream?");
    static inline const QString confirmButtonTitle = QStringLiteral("Use unfiltered base");
    static inline const QString confirmMessage
        = QStringLiteral("Without a base filter this window will use the global log stream which "
                         "is extremely high volume and often drops logs under load.\n\n"
                         "Setting a base filter is recommended.");
    static inline const QString specialOperatorsScheme = QStringLiteral("quillmere");

    BaseFilterSheetController(const FieldConfig &current, Hooks hooks);

    const FieldConfig &draft() const { return editing; }
    // The draft as the Simple-mode fields edit it in place; call fieldChanged() after each edit.
    FieldConfig &fieldsDraft() { return editing; }
    const FieldConfig &lastApplied() const { return applied; }
    bool isAdvanced() const { return editing.usesRawPredicate; }
    const std::optional<QString> &errorMessage() const { return error; }
    bool showsGlobalStreamConfirm() const { return confirming; }
    bool dontShowConfirmAgain() const { return dontShowAgain; }
    bool showingSpecialOperators() const { return specialOperatorsShown; }
    bool revealsInvalidPredicate() const { return revealInvalid; }
    bool isClosed() const { return closed; }

    // Save is blocked: a Simple-mode draft whose fields have an error. Advanced mode is checked
    // only when saving.
    bool hasBlockingError() const;
    AdvancedPredicateBanner banner() const;
    // The text of the Simple-mode help's link.
    QString specialOperatorsLinkText() const;

    void switchToSimple();
    void switchToAdvanced();
    void save();
    // Ctrl+Return: save unless blocked. Returns whether the key press was consumed (a
    // Ctrl+Return always is, blocked or not).
    bool handleCommandReturn(int key, Qt::KeyboardModifiers modifiers);
    void saveIfValid();
    void cancel();
    void fieldChanged();
    void setRawPredicate(const QString &text);
    void setDontShowConfirmAgain(bool on);
    void confirmUnfiltered();
    void cancelConfirm();
    void toggleSpecialOperators();
    // A link of the Simple-mode help: the in-sheet scheme toggles the operators list (handled);
    // any other link is left to the caller to open outside.
    bool handleOpenUrl(const QUrl &url);

    // Return in a Simple-mode field: a valid change is applied and the sheet stays open.
    void autosaveIfNeeded();
    bool shouldAutosave() const;
    // A press on the window outside the sheets. A valid change is applied and the sheet goes;
    // a draft with an error or a refused change keeps the sheet up with its message, so a
    // click-away never loses what the user typed.
    ClickAway clickAway();
    // The sheet goes for another reason (the window closes, the application quits): a valid
    // change is applied first; a refused one has nowhere to show.
    void disappeared();

private:
    void apply(bool allowUnfiltered, bool dismiss);
    void close();
    bool draftHasError() const;
    void notify();

    Hooks hooks;
    FieldConfig editing;
    FieldConfig applied;
    std::optional<QString> error;
    // The raw text as the user typed it, kept across a trip through Simple mode until the user
    // clears it or a save accepts the draft.
    std::optional<QString> typedRaw;
    bool confirming = false;
    bool dontShowAgain = false;
    bool discardWithoutSaving = false;
    bool specialOperatorsShown = false;
    bool revealInvalid = false;
    bool closed = false;
};
