#include "views/editing/FilterChipInsetField.h"

#include "views/editing/FilterChipEditing.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

// The chips' spacing widens the advance after single characters (letter spacing, or word
// spacing on a space), set as layout-only formats that enter neither the document nor its undo
// stack. Chips are found again for every change of the text, which is one paragraph.
//
// The paragraph is laid out again on every keystroke, and the layout's cost grows with the
// number of runs the formats cut it into, so the spacing takes as few runs as it can (see
// `FilterChipEditing::spacingRuns`), the runs that need no shaping skip it, and the shaped
// glyphs are kept for the caret and painting between edits.
class FilterChipHighlighter final : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    QList<FilterTextRange> chips;

    // What the formats that stand in for letter spacing depend on besides the text: the font's
    // style strategy, and the advance a letter spacing gains on the paint device (the layout
    // scales a letter spacing with the device's resolution but takes a word spacing as it is).
    struct Basis {
        QFont::StyleStrategy unshaped = QFont::PreferNoShaping;
        qreal letterSpacing = FilterChipEditing::chipSpacing;

        bool operator==(const Basis &) const = default;
    };

    Basis currentBasis() const
    {
        const QFont font = document()->defaultFont();
        QFont spaced = font;
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, FilterChipEditing::chipSpacing);
        const QPaintDevice *device = document()->documentLayout()->paintDevice();
        const QString space = QStringLiteral(" ");
        return {QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping),
            QFontMetricsF(spaced, device).horizontalAdvance(space)
                - QFontMetricsF(font, device).horizontalAdvance(space)};
    }

    // Formats the text again when what its formats were made for has changed.
    void refresh()
    {
        if (currentBasis() != basis)
            rehighlight();
    }

protected:
    void highlightBlock(const QString &text) override
    {
        const QTextBlock block = currentBlock();
        if (QTextLayout *layout = block.layout())
            layout->setCacheEnabled(true);
        const QList<FilterTextRange> found = FilterParse::atomicTokenRanges(text);
        if (block.blockNumber() == 0)
            chips = found;
        const QList<FilterChipEditing::SpacingRun> runs
            = FilterChipEditing::spacingRuns(text, found);
        if (runs.isEmpty())
            return;
        basis = currentBasis();
        QTextCharFormat letters;
        letters.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        letters.setFontLetterSpacing(FilterChipEditing::chipSpacing);
        QTextCharFormat oneCharacter = letters;
        oneCharacter.setFontStyleStrategy(basis.unshaped);
        QTextCharFormat spaceOnly;
        spaceOnly.setFontWordSpacing(basis.letterSpacing);
        spaceOnly.setFontKerning(false);
        spaceOnly.setFontStyleStrategy(basis.unshaped);
        for (const FilterChipEditing::SpacingRun &run : runs) {
            switch (run.spacing) {
            case FilterChipEditing::ChipSpacing::everyCharacter:
                setFormat(int(run.location), int(run.length), letters);
                break;
            case FilterChipEditing::ChipSpacing::oneCharacter:
                setFormat(int(run.location), int(run.length), oneCharacter);
                break;
            case FilterChipEditing::ChipSpacing::spaceThenCharacter:
                setFormat(int(run.location), int(run.length), spaceOnly);
                break;
            }
        }
    }

private:
    Basis basis;
};

FilterChipInsetField::FilterChipInsetField(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    // The height follows the text (sizeHint), the width what the layout gives.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    document()->setUndoRedoEnabled(true);
    applyMargins();
    highlighter = new FilterChipHighlighter(document());
    setBodyFont(TextStyles::font(TextStyle::body));
    applyColors();
    connect(
        document(), &QTextDocument::undoCommandAdded, this, [this] { freshUndoCommand = true; });
    connect(
        document(), &QTextDocument::contentsChanged, this, &FilterChipInsetField::documentChanged);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
        [this] { updateGeometry(); });
}

FilterChipInsetField::~FilterChipInsetField() = default;

void FilterChipInsetField::applyMargins()
{
    qreal top = chipOutsetY;
    if (singleLine) {
        // One line centred in the field's fixed height.
        const qreal line = QFontMetricsF(font()).lineSpacing();
        top = std::max<qreal>(chipOutsetY, std::floor((minimumFieldHeight - line) / 2));
    }
    QTextFrameFormat format = document()->rootFrame()->frameFormat();
    if (format.leftMargin() == horizontalInset && format.rightMargin() == horizontalInset
        && format.topMargin() == top && format.bottomMargin() == chipOutsetY)
        return;
    format.setLeftMargin(horizontalInset);
    format.setRightMargin(horizontalInset);
    format.setTopMargin(top);
    format.setBottomMargin(chipOutsetY);
    // A frame format change is an undo step of its own; the user's steps are not.
    const bool hadUndo = document()->isUndoAvailable() || document()->isRedoAvailable();
    document()->rootFrame()->setFrameFormat(format);
    if (!hadUndo)
        document()->clearUndoRedoStacks();
}

void FilterChipInsetField::applyColors()
{
    const double strength = dimmed ? 0.5 : 1.0;
    QPalette p = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, Qt::transparent);
        p.setColor(group, QPalette::Text, ViewColors::color(NamedColor::text, strength));
        p.setColor(group, QPalette::PlaceholderText,
            ViewColors::color(NamedColor::placeholderText, strength));
    }
    setPalette(p);
    viewport()->update();
}

void FilterChipInsetField::setValue(const QString &value)
{
    const QString shown = FilterChipEditing::displayText(value);
    if (shown == document()->toRawText())
        return;
    const int caret = textCursor().position();
    settingValue = true;
    setPlainText(shown);
    // A new text comes with a new root frame, without the field's margins.
    applyMargins();
    handledText = shown;
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min<int>(caret, int(shown.size())));
    setTextCursor(cursor);
    settingValue = false;
    viewport()->update();
}

QString FilterChipInsetField::value() const
{
    return document()->toRawText();
}

void FilterChipInsetField::setFieldDisabled(bool disabled)
{
    fieldDisabled = disabled;
    setReadOnly(disabled);
    setTextInteractionFlags(disabled ? Qt::NoTextInteraction : Qt::TextEditorInteraction);
    setFocusPolicy(disabled ? Qt::NoFocus : Qt::StrongFocus);
    viewport()->setCursor(disabled ? Qt::ArrowCursor : Qt::IBeamCursor);
    if (disabled && hasFocus())
        clearFocus();
}

void FilterChipInsetField::setPlaceholder(const QString &text)
{
    if (hint == text)
        return;
    hint = text;
    viewport()->update();
}

void FilterChipInsetField::setBodyFont(const QFont &font)
{
    setFont(font);
    document()->setDefaultFont(font);
    highlighter->refresh();
    applyMargins();
    updateGeometry();
}

void FilterChipInsetField::setSingleLine(bool single)
{
    singleLine = single;
    setLineWrapMode(single ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
    setMinimumHeight(minimumFieldHeight);
    setMaximumHeight(single ? minimumFieldHeight : QWIDGETSIZE_MAX);
    applyMargins();
    updateGeometry();
}

void FilterChipInsetField::setDimmed(bool dim)
{
    if (dimmed == dim)
        return;
    dimmed = dim;
    applyColors();
}

QList<FilterTextRange> FilterChipInsetField::chipRanges() const
{
    return highlighter->chips;
}

QList<QRectF> FilterChipInsetField::chipRects() const
{
    return chipRects(QRectF());
}

QList<QRectF> FilterChipInsetField::chipRects(const QRectF &area) const
{
    QList<QRectF> rects;
    const QTextBlock block = document()->firstBlock();
    const QTextLayout *layout = block.layout();
    if (!layout)
        return rects;
    const QString text = block.text();
    const QPointF origin = layout->position()
        - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QFontMetricsF metrics(document()->defaultFont());
    const QList<FilterTextRange> &chips = highlighter->chips;
    // Measuring a chip walks its whole line, and one line of a long single-line field holds
    // every chip, so only the lines in the area are measured, and of a line wider than the area
    // only the stretch of text inside it. Right-to-left text breaks the order of positions along
    // the line, so there every chip of the line is measured.
    const bool culled = area.isValid();
    const bool leftToRight
        = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x0590; });
    // Past the edge of the area by more than the outset, the spacing and one character, a chip
    // cannot reach into it.
    const qreal reach = chipOutsetX + 2 * FilterChipEditing::chipSpacing + metrics.height();
    auto next = chips.cbegin();
    for (int index = 0; index < layout->lineCount() && next != chips.cend(); ++index) {
        const QTextLine line = layout->lineAt(index);
        const qsizetype lineEnd = line.textStart() + line.textLength();
        auto first = next;
        next = std::find_if(first, chips.cend(),
            [&](const FilterTextRange &chip) { return chip.location >= lineEnd; });
        const qreal top = origin.y() + line.y();
        if (culled
            && (top + line.height() + chipOutsetY < area.top()
                || top - chipOutsetY > area.bottom()))
            continue;
        qsizetype from = 0;
        qsizetype to = text.size();
        if (culled && leftToRight && line.naturalTextWidth() > area.width()) {
            from = line.xToCursor(area.left() - origin.x() - reach);
            to = line.xToCursor(area.right() - origin.x() + reach);
        }
        for (auto it = first; it != next; ++it) {
            const FilterTextRange &chip = *it;
            const qsizetype last = chip.location + chip.length - 1;
            if (chip.length <= 0 || last >= text.size() || chip.end() < from || chip.location > to)
                continue;
            const qreal firstX = line.cursorToX(int(chip.location));
            const qreal lastX = line.cursorToX(int(last));
            // The last character's own width, without the spacing that follows it.
            const qreal width = metrics.horizontalAdvance(text[last]);
            rects.append(QRectF(
                origin.x() + firstX, top, std::max(lastX + width - firstX, width), line.height()));
        }
    }
    return rects;
}

bool FilterChipInsetField::isHintVisible() const
{
    return FilterChipEditing::hintVisible(hint, document()->toRawText(), editing, hovering);
}

bool FilterChipInsetField::acceptsFilterFocus() const
{
    return isEnabled() && !isReadOnly() && !fieldDisabled;
}

void FilterChipInsetField::commandEnter()
{
    emit commandEntered();
}

QSize FilterChipInsetField::sizeHint() const
{
    const int height = singleLine
        ? minimumFieldHeight
        : std::max(minimumFieldHeight, int(std::ceil(document()->size().height())));
    return {preferredWidth, height};
}

QSize FilterChipInsetField::minimumSizeHint() const
{
    return {int(2 * horizontalInset), minimumFieldHeight};
}

void FilterChipInsetField::runUserEdit(const std::function<void()> &edit)
{
    // One edit block: the user's change and the rewrite it causes are one undo step.
    const int revision = document()->revision();
    QTextCursor block(document());
    ++userEditDepth;
    block.beginEditBlock();
    edit();
    if (document()->revision() != revision)
        normalizeDocument();
    block.endEditBlock();
    --userEditDepth;
    ensureCursorVisible();
}

void FilterChipInsetField::normalizeDocument()
{
    const QString shown = document()->toRawText();
    const FilterNormalizedText target = FilterChipEditing::userEdit(shown, textCursor().position());
    if (target.text == shown)
        return;
    const FilterChipEditing::Replacement change
        = FilterChipEditing::minimalReplacement(shown, target.text);
    normalizing = true;
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(int(change.position));
    cursor.setPosition(int(change.position + change.removed), QTextCursor::KeepAnchor);
    cursor.insertText(change.inserted);
    cursor.endEditBlock();
    QTextCursor caret = textCursor();
    caret.setPosition(int(target.caret));
    setTextCursor(caret);
    normalizing = false;
}

void FilterChipInsetField::documentChanged()
{
    const bool fresh = std::exchange(freshUndoCommand, false);
    if (settingValue || normalizing)
        return;
    // Edits that bypass the key and paste paths (the context menu's Cut and Delete) are
    // normalised here; an undo or redo only brings back what the field showed before.
    if (userEditDepth == 0 && fresh)
        normalizeDocument();
    // Re-highlighting marks the contents changed too, without a change of the text.
    QString shown = document()->toRawText();
    if (shown == handledText)
        return;
    handledText = std::move(shown);
    viewport()->update();
    emit textEdited(handledText);
}

bool FilterChipInsetField::event(QEvent *event)
{
    if (event->type() == QEvent::ScreenChangeInternal)
        highlighter->refresh();
    if (claimFilterKeyOverride(event, true))
        return true;
    return QTextEdit::event(event);
}

void FilterChipInsetField::keyPressEvent(QKeyEvent *event)
{
    if (isCommandReturnEvent(event)) {
        event->accept();
        commandEnter();
        return;
    }
    if (moveFocusOnTab(this, event))
        return;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        moveFocusInFilterGroup(this, false);
        QTimer::singleShot(0, this, [this] { emit submitted(); });
        return;
    case Qt::Key_Escape:
        event->accept();
        clearFocus();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (modifiers == Qt::NoModifier && !textCursor().hasSelection()) {
            event->accept();
            moveCaretSkippingChips(event->key() == Qt::Key_Right ? 1 : -1);
            return;
        }
        break;
    default:
        break;
    }
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    runUserEdit([&] { QTextEdit::keyPressEvent(event); });
}

void FilterChipInsetField::moveCaretSkippingChips(int direction)
{
    QTextCursor cursor = textCursor();
    const qsizetype to = FilterParse::caretPositionSkippingOperators(
        cursor.position(), direction, document()->toRawText());
    cursor.setPosition(int(to));
    setTextCursor(cursor);
}

void FilterChipInsetField::inputMethodEvent(QInputMethodEvent *event)
{
    runUserEdit([&] { QTextEdit::inputMethodEvent(event); });
}

bool FilterChipInsetField::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void FilterChipInsetField::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText() || isReadOnly())
        return;
    const QString text = FilterChipEditing::lineBreaksToSpaces(source->text(), 0).text;
    runUserEdit([&] { insertPlainText(text); });
}

QMimeData *FilterChipInsetField::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    data->setText(textCursor().selectedText());
    return data;
}

bool FilterChipInsetField::focusNextPrevChild(bool next)
{
    moveFocusInFilterGroup(this, !next);
    return true;
}

void FilterChipInsetField::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    editing = true;
    viewport()->update();
    emit focusChanged(true);
}

void FilterChipInsetField::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    editing = false;
    viewport()->update();
    emit focusChanged(false);
}

void FilterChipInsetField::setHovering(bool hover)
{
    if (hovering == hover)
        return;
    hovering = hover;
    viewport()->update();
}

void FilterChipInsetField::enterEvent(QEnterEvent *event)
{
    QTextEdit::enterEvent(event);
    // Hover counts only in the active window.
    setHovering(window()->isActiveWindow());
}

void FilterChipInsetField::leaveEvent(QEvent *event)
{
    QTextEdit::leaveEvent(event);
    setHovering(false);
}

void FilterChipInsetField::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::ActivationChange)
        setHovering(window()->isActiveWindow() && underMouse());
    else if (event->type() == QEvent::FontChange)
        applyMargins();
}

void FilterChipInsetField::paintEvent(QPaintEvent *event)
{
    {
        // The chips lie under the text.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            ViewColors::color(NamedColor::accent, chipFillOpacity * (dimmed ? 0.5 : 1.0)));
        for (const QRectF &rect : chipRects(QRectF(event->rect()))) {
            painter.drawRoundedRect(
                rect.adjusted(-chipOutsetX, -chipOutsetY, chipOutsetX, chipOutsetY), chipRadius,
                chipRadius);
        }
    }
    QTextEdit::paintEvent(event);
    if (isHintVisible()) {
        QPainter painter(viewport());
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const QTextFrameFormat frame = document()->rootFrame()->frameFormat();
        const QPointF at(frame.leftMargin() - horizontalScrollBar()->value(),
            frame.topMargin() + QFontMetricsF(font()).ascent() - verticalScrollBar()->value());
        painter.drawText(at, hint);
    }
}
