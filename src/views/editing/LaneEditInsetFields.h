#pragma once

#include "filter/FilterParse.h"

#include <QAbstractButton>
#include <QFont>
#include <QLineEdit>
#include <QTextLayout>
#include <QWidget>

#include <functional>
#include <optional>

// Borderless one-line fields for the rows of the lane editor, each inside a host that tracks
// the mouse: a field's hint shows only while the mouse is over it, the field is enabled and
// empty, never merely because it has the focus.

// Whether a hover-hint field shows its hint.
bool hoverHintShown(bool showsHintOnHover, bool hovering, bool enabled, QStringView text);

class HoverPlaceholderTextField final : public QLineEdit {
    Q_OBJECT
public:
    explicit HoverPlaceholderTextField(QWidget *parent = nullptr);

    void setHintPlaceholder(const std::optional<QString> &hint);
    void setShowsHintOnHover(bool shows) { showsHint = shows; }
    void setHovering(bool hovering);
    bool isHovering() const { return hovering; }
    // Told when the field gains or loses the keyboard focus.
    void setOnEditingFocusChange(std::function<void(bool)> callback)
    {
        onEditingFocusChange = std::move(callback);
    }
    void updateHintPlaceholder();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<QString> hint;
    bool showsHint = true;
    bool hovering = false;
    std::function<void(bool)> onEditingFocusChange;
};

// Holds one hover-hint field across its width, vertically centred at its own height. The
// mouse counts as over it only while its window is active.
class HoverPlaceholderFieldHost : public QWidget {
    Q_OBJECT
public:
    explicit HoverPlaceholderFieldHost(QWidget *parent = nullptr);
    HoverPlaceholderTextField *textField() const { return field; }
    // Space between the field's trailing edge and the host's; a negative padding counts as 0.
    void setTrailingPadding(double padding);
    int trailingPadding() const { return trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The width the field leaves free at the trailing edge (the category toggle's room).
    virtual int trailingReserve() const { return trailing; }
    void layoutField();

private:
    HoverPlaceholderTextField *field;
    int trailing = 0;
};

// The separators and escape marks of a field text, semibold on the accent colour at 0.18, as
// layout formats over the text.
QList<QTextLayout::FormatRange> operatorHighlightFormats(QStringView text, const QFont &font);

// A text field that can highlight the filter separators it holds.
class LaneEditInsetTextField final : public HoverPlaceholderFieldHost {
    Q_OBJECT
public:
    explicit LaneEditInsetTextField(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
    void setDisabled(bool disabled);
    void setPlaceholder(const std::optional<QString> &placeholder);
    void setFieldFont(const QFont &font);
    void setHighlightOperators(bool highlight);
    // Escape ends editing (the focus goes) and reports the focus change at once.
    void setBlursOnEscape(bool blurs) { blursOnEscape = blurs; }
    // Focus changes, delivered on a later event-loop turn.
    void setOnFocusChange(std::function<void(bool)> callback);
    // The formats the field shows now.
    QList<QTextLayout::FormatRange> appliedFormats() const { return formats; }

signals:
    void textEdited(const QString &text);
    void editingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyHighlight();

    QFont fieldFont;
    bool highlightOperators = false;
    bool blursOnEscape = false;
    std::function<void(bool)> onFocusChange;
    QList<QTextLayout::FormatRange> formats;
};

// Whether the whole-word toggle of the category field shows: only for an enabled field with
// text, while the field is focused or the toggle is hovered.
bool wholeWordToggleVisible(bool disabled, QStringView text, bool fieldFocused, bool toggleHovered);

// The category field with its whole-word toggle inside the trailing edge.
class LaneEditCategoryField final : public HoverPlaceholderFieldHost {
    Q_OBJECT
public:
    static constexpr int toggleSize = 16;
    static constexpr int toggleInset = 4;
    static constexpr int toggleGap = 4;

    explicit LaneEditCategoryField(QWidget *parent = nullptr);

    void setText(const QString &text);
    void setWholeWordMatch(bool wholeWord);
    bool wholeWordMatch() const { return wholeWord; }
    void setDisabled(bool disabled);
    void setPlaceholder(const std::optional<QString> &placeholder);
    QAbstractButton *toggle() const { return toggleButton; }

    static QString toggleToolTip(bool wholeWord);

signals:
    void textEdited(const QString &text);
    void wholeWordMatchEdited(bool wholeWord);
    void editingChanged();

protected:
    int trailingReserve() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToggleVisibility();
    void refreshToggle();

    QAbstractButton *toggleButton;
    bool wholeWord = false;
    bool disabled = false;
    bool fieldFocused = false;
    bool toggleHovered = false;
};

// What an integer field's text reads as: nothing (blank), a number, or text that is no number.
struct LaneEditNumberParse {
    enum class Kind { empty, number, unreadable };
    Kind kind = Kind::empty;
    qint64 number = 0;

    bool operator==(const LaneEditNumberParse &) const = default;
};
// Blanks trimmed; an optional "+" or "-", then ASCII digits only, within signed 64 bits.
LaneEditNumberParse parseLaneEditNumber(QStringView text);
QString laneEditNumberText(std::optional<qint64> value);

// An integer field. Typing stores each text that reads as a number (a blank text stores none);
// text that does not read leaves the value as it was, and when editing ends the field shows
// the stored value again, so it never shows one value while holding another.
class LaneEditInsetNumberField final : public HoverPlaceholderFieldHost {
    Q_OBJECT
public:
    explicit LaneEditInsetNumberField(QWidget *parent = nullptr);

    void setValue(std::optional<qint64> value);
    std::optional<qint64> value() const { return stored; }
    void setDisabled(bool disabled);
    void setPlaceholder(const std::optional<QString> &placeholder);

signals:
    void valueEdited(std::optional<qint64> value);
    void editingChanged();

private:
    void parseAndPublish();
    void showStoredValue();

    std::optional<qint64> stored;
};
