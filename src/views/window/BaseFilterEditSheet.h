#pragma once

#include "views/editing/BaseFilterSheetController.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVariantAnimation;
class AppSettings;
class SheetHost;
class BaseFilterAdvancedEditor;
class BaseFilterModePill;
class FilterSpecialOperatorsList;
class LaneFilterFieldsSection;

// A small question stacked on the base filter sheet before an unfiltered stream is used.
class AllLogsOnDeviceConfirmSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 420;
    static constexpr int padding = 24;
    static constexpr int spacing = 16;

    AllLogsOnDeviceConfirmSheet(const QString &title, const QString &confirmButtonTitle,
        const QString &message, QWidget *parent = nullptr);

    QCheckBox *dontShowAgainToggle() const { return dontShowAgain; }
    QPushButton *confirmButton() const { return confirm; }
    QPushButton *cancelButton() const { return cancel; }

signals:
    void dontShowAgainChanged(bool on);
    void confirmed();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCheckBox *dontShowAgain;
    QPushButton *confirm;
    QPushButton *cancel;
};

// The sheet in which the user edits a window's base filter, as fields or as a raw predicate.
// It is a panel of the window's sheet host; a press on the host's backdrop is its click-away.
class BaseFilterEditSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumSheetWidth = 420;
    static constexpr int minimumSheetHeight = 520;
    static constexpr int operatorsAnimationMs = 220;
    static inline const QString title = QStringLiteral("Set base filter");

    using SaveAction = std::function<std::optional<QString>(const FieldConfig &, bool)>;

    // Presents the sheet on `host` for the window's current base filter. `onSave` applies an
    // accepted draft (nothing) or refuses it (the text shown).
    static BaseFilterEditSheet *present(
        SheetHost &host, const FieldConfig &current, SaveAction onSave, AppSettings &settings);

    // Every base filter sheet that is up, in every window, is taken down as if the user left
    // it: valid changes are applied first. The quit command runs this before the quit begins,
    // so no edit is applied after the windows were saved for quit.
    static void dismissAllForQuit();
    static QList<BaseFilterEditSheet *> openSheets();

    ~BaseFilterEditSheet() override;

    BaseFilterSheetController &controller() { return *logic; }
    const BaseFilterSheetController &controller() const { return *logic; }
    BaseFilterModePill *modePill() const { return pill; }
    LaneFilterFieldsSection *fieldsSection() const { return fields; }
    BaseFilterAdvancedEditor *advancedEditor() const { return advanced; }
    QAbstractButton *saveButton() const { return save; }
    QAbstractButton *cancelButton() const { return cancel; }
    QLabel *errorLine() const { return error; }
    QLabel *helpLabel() const;
    FilterSpecialOperatorsList *specialOperatorsList() const { return operators; }
    AllLogsOnDeviceConfirmSheet *confirmSheet() const { return confirm; }
    bool isOperatorsListShown() const;

    // The link handler of the Simple-mode help: the in-sheet link toggles the operators list,
    // anything else opens outside.
    void openLink(const QString &link);
    // A press on the window outside the sheets.
    void clickAway();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    BaseFilterEditSheet(
        SheetHost &host, const FieldConfig &current, SaveAction onSave, AppSettings &settings);

    void refresh();
    void showConfirm();
    void closeConfirm();
    void closeSheet();
    void animateOperators(bool shown);

    QPointer<SheetHost> host;
    AppSettings &settings;
    std::unique_ptr<BaseFilterSheetController> logic;
    QUuid advancedGroup = QUuid::createUuid();
    BaseFilterModePill *pill;
    QLabel *simpleHelp;
    QLabel *advancedHelp;
    FilterSpecialOperatorsList *operators;
    QWidget *operatorsClip;
    QVariantAnimation *operatorsAnimation = nullptr;
    QStackedLayout *bodies;
    LaneFilterFieldsSection *fields;
    BaseFilterAdvancedEditor *advanced;
    QLabel *error;
    QAbstractButton *cancel;
    QAbstractButton *save;
    QPointer<AllLogsOnDeviceConfirmSheet> confirm;
    bool refreshing = false;
};
