#pragma once

#include "views/editing/LaneEditPanelController.h"

#include <QScrollArea>

#include <functional>

class LaneEditHelpFieldLabel;
class LaneEditPopover;
class LaneFilterFieldsSection;
class QAbstractButton;
class QLabel;
class QSlider;

namespace LaneEditChrome {
class ColorField;
class TimestampFormatToggleRow;
class TitleField;
} // namespace LaneEditChrome

// The lane editor, shown in the lane's column in place of its search bar and list. It edits the
// host's working copy through its controller: title and colour, the field filter, the timestamp
// format and the retention limit. Return that no field takes (the title's, for one) is Done;
// Ctrl+Return commits when the filter has no error. Keys act on the panel that holds the focus,
// so several open panels in one window never answer the same key.
class LaneEditPanel final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int blockHorizontalPadding = 10;
    static constexpr int blockVerticalPadding = 12;
    static constexpr int bandHeight = 3;
    static inline const QString retentionHelp
        = QStringLiteral("Max number of logs retained in this lane (oldest removed first).");

    struct Host {
        LaneEditPanelController::Host controller;
        std::function<void()> onOpenBaseFilter;
        // The host's done request: read when `requestDoneChanged` is called, reset before the
        // commit it asks for.
        std::function<bool()> doneRequested;
        std::function<void(bool)> setDoneRequested;
    };

    explicit LaneEditPanel(Host host, QWidget *parent = nullptr);
    ~LaneEditPanel() override;

    LaneEditPanelController &controller() { return control; }
    // The host raised or lowered its done request: a raised one is taken once.
    void requestDoneChanged();
    // Shows the working copy again (after the host replaced it).
    void refresh();

    LaneEditChrome::TitleField *titleField() const { return title; }
    LaneEditChrome::ColorField *colorField() const { return color; }
    LaneFilterFieldsSection *filterSection() const { return section; }
    LaneEditChrome::TimestampFormatToggleRow *timestampRow() const { return timestamps; }
    QSlider *retentionSlider() const { return slider; }
    QLabel *retentionValueLabel() const { return retentionValue; }
    LaneEditHelpFieldLabel *retentionHelpLabel() const { return retentionLabel; }
    LaneEditPopover *retentionHelpPopover() const { return retentionPopover; }
    QAbstractButton *cancelButton() const { return cancel; }
    QAbstractButton *doneButton() const { return done; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeDisplayBlock(QWidget *parent);
    QWidget *makeHistoryBlock(QWidget *parent);
    QWidget *makeButtons(QWidget *parent);
    void fieldChanged();

    Host host;
    LaneEditPanelController control;
    LaneEditChrome::TitleField *title = nullptr;
    LaneEditChrome::ColorField *color = nullptr;
    LaneFilterFieldsSection *section = nullptr;
    LaneEditChrome::TimestampFormatToggleRow *timestamps = nullptr;
    QSlider *slider = nullptr;
    QLabel *retentionValue = nullptr;
    LaneEditHelpFieldLabel *retentionLabel = nullptr;
    LaneEditPopover *retentionPopover = nullptr;
    QAbstractButton *cancel = nullptr;
    QAbstractButton *done = nullptr;
};
