#pragma once

#include "filter/FilterParse.h"
#include "views/editing/FilterFocusGroup.h"

#include <QList>
#include <QRectF>
#include <QTextEdit>

#include <functional>

class FilterChipHighlighter;

// The editor of one filter field value: plain text on one paragraph, every separator ("or",
// "and", "||") and every escaping backslash in a quoted value shown as a rounded chip with
// extra space around it. Separators take their canonical form as the user types, the caret
// crosses a chip in one step, pasted line breaks become spaces, and the hint shows only while
// the field is edited or hovered. Return moves on through the focus group and then submits;
// Ctrl+Return commits.
//
// Only the user's edits (typing, paste, drop, input methods, undo) write the value out
// (`textEdited`); a value set from outside is shown in its canonical form but is not written
// back until the user's next edit. Each keystroke is one undo step, together with the rewrite
// it caused.
class FilterChipInsetField final : public QTextEdit, public FilterFocusPeer {
    Q_OBJECT
public:
    static constexpr int minimumFieldHeight = 22;
    static constexpr int preferredWidth = 160;
    // Room inside the field for the chip outset: chips reach 4 beside their text and 2 above and
    // below it.
    static constexpr qreal horizontalInset = 4;
    static constexpr qreal chipOutsetX = 4;
    static constexpr qreal chipOutsetY = 2;
    static constexpr qreal chipRadius = 3;
    static constexpr double chipFillOpacity = 0.42;

    explicit FilterChipInsetField(QWidget *parent = nullptr);
    ~FilterChipInsetField() override;

    // The model's value: shown with its separators in canonical form when that differs from
    // what the field shows (the caret keeps its place, limited to the new length).
    void setValue(const QString &value);
    // What the field shows.
    QString value() const;

    // Neither editable nor selectable, and no stop for the focus.
    void setFieldDisabled(bool disabled);
    bool isFieldDisabled() const { return fieldDisabled; }
    void setPlaceholder(const QString &hint);
    QString placeholder() const { return hint; }
    void setBodyFont(const QFont &font);
    // One line that scrolls sideways to keep the caret visible, 22 high; otherwise the text
    // wraps and the field grows with it.
    void setSingleLine(bool singleLine);
    bool isSingleLine() const { return singleLine; }
    // The text, chips and hint at half strength, as a disabled field is drawn.
    void setDimmed(bool dimmed);

    QList<FilterTextRange> chipRanges() const;
    // Each chip's text rectangle in viewport coordinates, before the outset.
    QList<QRectF> chipRects() const;
    // The same for the chips whose outset rectangle may meet `area` (viewport coordinates): at
    // least those, and for a long line not many more.
    QList<QRectF> chipRects(const QRectF &area) const;
    bool isHintVisible() const;
    bool isHovering() const { return hovering; }
    bool isEditing() const { return editing; }

    QWidget *peerWidget() override { return this; }
    bool acceptsFilterFocus() const override;
    void commandEnter() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // After each edit by the user, with the text the field now shows.
    void textEdited(const QString &text);
    void focusChanged(bool focused);
    // After Return, once the focus has moved on (on a later event-loop turn).
    void submitted();
    void commandEntered();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    QMimeData *createMimeDataFromSelection() const override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void runUserEdit(const std::function<void()> &edit);
    void normalizeDocument();
    void documentChanged();
    void applyMargins();
    void applyColors();
    void setHovering(bool hover);
    void moveCaretSkippingChips(int direction);

    FilterChipHighlighter *highlighter = nullptr;
    QString hint;
    // The text as the last edit or value left it.
    QString handledText;
    bool fieldDisabled = false;
    bool singleLine = false;
    bool dimmed = false;
    bool hovering = false;
    bool editing = false;
    bool settingValue = false;
    bool normalizing = false;
    bool freshUndoCommand = false;
    int userEditDepth = 0;
};
