#pragma once

#include "views/editing/LaneEditChromeModel.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class LaneEditHelpFieldLabel;
class LaneEditPopover;
class UnderlinedPlainTextField;

// The building blocks of the lane editor. Each edits a value its owner keeps: the owner writes
// it with a setter (written only when it differs) and hears edits through a signal.
namespace LaneEditChrome {

// "Title" over the lane's title field, which takes the focus when the editor opens and leaves
// Return and Escape to the editor around it.
class TitleField final : public QWidget {
    Q_OBJECT
public:
    explicit TitleField(QWidget *parent = nullptr);
    void setText(const QString &text);
    UnderlinedPlainTextField *field() const { return edit; }

signals:
    void textEdited(const QString &text);

private:
    UnderlinedPlainTextField *edit;
};

// A round swatch button; the lane colour field's swatch and the popover's preset swatches.
class ColorSwatch final : public QAbstractButton {
    Q_OBJECT
public:
    ColorSwatch(int diameter, QWidget *parent = nullptr);
    void setFill(const QColor &color);
    QColor fill() const { return color; }
    // The preset popover marks the current preset with a check and a brighter ring.
    void setCurrent(bool current);
    bool isCurrent() const { return current; }
    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int diameter;
    QColor color;
    bool current = false;
};

// "Color" over a swatch of the lane's exact colour; the swatch opens a grid of the sixteen
// presets, which marks the preset nearest to the colour. Picking one stores its lane colour.
class ColorField final : public QWidget {
    Q_OBJECT
public:
    static constexpr int swatchSize = 22;
    static constexpr int presetSize = 36;
    static constexpr int presetColumns = 4;
    static constexpr int presetSpacing = 8;
    static constexpr int presetPadding = 12;

    explicit ColorField(QWidget *parent = nullptr);
    void setColorHex(const QString &hex);
    QString colorHex() const { return hex; }
    ColorSwatch *swatch() const { return swatchButton; }

    bool showsPresetPopover() const;
    void openPresetPopover();
    // Null until the popover was first opened.
    LaneEditPopover *presetPopover() const { return popover; }
    QList<ColorSwatch *> presetButtons() const { return presets; }
    void selectPreset(LaneColorPreset preset);

signals:
    void colorHexEdited(const QString &hex);

private:
    void refreshPresets();

    QString hex;
    ColorSwatch *swatchButton;
    QPointer<LaneEditPopover> popover;
    QList<ColorSwatch *> presets;
};

// A section heading: a template icon and a title, which explains the section when it has help.
class IconSectionTitle final : public QWidget {
    Q_OBJECT
public:
    static constexpr int iconSize = 15;
    IconSectionTitle(const QString &icon, const QString &title,
        const std::optional<QString> &help = std::nullopt, QWidget *parent = nullptr);

    LaneEditHelpFieldLabel *helpLabel() const { return label; }
    QLabel *titleLabel() const { return plainTitle; }
    bool showsHelpPopover() const;
    LaneEditPopover *helpPopover() const { return popover; }

private:
    LaneEditHelpFieldLabel *label = nullptr;
    QLabel *plainTitle = nullptr;
    LaneEditPopover *popover = nullptr;
};

// A caption heading with a chevron that expands or collapses the section below it. The owner
// keeps the expanded state: a press on the chevron reports `toggleRequested`.
class CollapsibleFieldSectionHeader final : public QWidget {
    Q_OBJECT
public:
    CollapsibleFieldSectionHeader(const QString &title, const QString &expandLabel,
        const QString &collapseLabel, QWidget *parent = nullptr);
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded; }
    QAbstractButton *chevron() const { return chevronButton; }

signals:
    void toggleRequested();

private:
    void refresh();

    QString expandLabel;
    QString collapseLabel;
    bool expanded = false;
    QAbstractButton *chevronButton;
};

// The rounded outline that holds one filter input, with its caption above it (a help label
// when the caption has help).
class InsetField final : public QFrame {
    Q_OBJECT
public:
    InsetField(const QString &label, const std::optional<QString> &labelHelp, QWidget *content,
        QWidget *parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return active; }
    QWidget *content() const { return body; }
    LaneEditHelpFieldLabel *helpLabel() const { return help; }
    QLabel *captionLabel() const { return caption; }
    bool showsLabelHelpPopover() const;
    LaneEditPopover *helpPopover() const { return popover; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *body;
    LaneEditHelpFieldLabel *help = nullptr;
    QLabel *caption = nullptr;
    LaneEditPopover *popover = nullptr;
    bool active = false;
};

// One selectable cell: a timestamp format or a log level. Its text shrinks down to 0.8 of its
// size before it is cut.
class ToggleCell final : public QAbstractButton {
    Q_OBJECT
public:
    struct Content {
        QString title; // shown unless the cell is icon-only
        QString messageType; // the level glyph's type; empty for a text cell
        double iconSize = 0;
        bool showsTitle = true;
        QMargins padding;
        int spacing = 0; // between glyph and title
    };
    ToggleCell(Content content, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected; }
    const Content &cellContent() const { return content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Content content;
    bool selected = false;
};

// The three timestamp formats in one row of equal cells. A press stores the cell's format,
// also when it is the selected one.
class TimestampFormatToggleRow final : public QWidget {
    Q_OBJECT
public:
    explicit TimestampFormatToggleRow(QWidget *parent = nullptr);
    void setSelection(TimestampFormat format);
    TimestampFormat selection() const { return current; }
    QList<ToggleCell *> cells() const { return cellButtons; }

signals:
    void selectionEdited(TimestampFormat format);

private:
    TimestampFormat current = TimestampFormat::None;
    QList<ToggleCell *> cellButtons;
};

// The five log levels as toggles: compact, glyphs in one row; regular, glyphs with their
// names in two rows. A press edits the list (`toggledLogLevels`), reports it, then `changed`.
class LogLevelsToggleGrid final : public QWidget {
    Q_OBJECT
public:
    explicit LogLevelsToggleGrid(bool compact, QWidget *parent = nullptr);
    void setSelectedTypes(const QList<LogLevel> &levels);
    QList<LogLevel> selectedTypes() const { return levels; }
    void setCompact(bool compact);
    bool isCompact() const { return compact; }
    // A disabled grid takes no presses.
    void setDisabledGrid(bool disabled);
    QList<ToggleCell *> cells() const { return cellButtons; }
    QGridLayout *grid() const { return layout; }
    void toggle(LogLevel level);

signals:
    void selectedTypesEdited(const QList<LogLevel> &levels);
    void changed();

private:
    void rebuild();
    void refresh();

    QList<LogLevel> levels;
    bool compact;
    bool disabled = false;
    QGridLayout *layout;
    QList<ToggleCell *> cellButtons;
};

} // namespace LaneEditChrome
