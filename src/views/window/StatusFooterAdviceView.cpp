/*
 * Shows one advice at a time, as a whole line or not at all. A new advice replaces the content
 * widget, built according to its kind, and a new maximum width only decides whether that widget is
 * visible. Both paths end in applyFit, which keeps the visibility and the size hint in step. The
 * advice can be set directly or come from the messages' signal, and the width can be set directly
 * or be recomputed when a watched widget is resized. The measuring functions at the top create no
 * widget, so a fit can be worked out without a view.
 */
#include "views/window/StatusFooterAdviceView.h"

#include "shell/StatusFooterMessages.h"
#include "views/style/Icons.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace StatusFooterAdviceFit {

const QFont &measuringFont()
{
    // Built at the first call rather than at program start, because fonts need the application
    // object. The reference stays valid afterwards, which lets it serve as a default argument.
    static const QFont font = TextStyles::systemFont(11);
    return font;
}

double measuredWidth(const StatusFooterAdvice &advice, const QFont &font)
{
    // The plain text has no room for the glyph, so the follow-mode tip gets a fixed addition: a
    // text 200 wide counts as 214, any other kind as 200.
    const double text = QFontMetricsF(font).horizontalAdvance(advice.plainText());
    return advice.kind == StatusFooterAdvice::Kind::followMode ? text + followModeGlyphWidth : text;
}

bool fits(const StatusFooterAdvice &advice, double maxWidth, const QFont &font)
{
    // The test for a positive width matters for an empty text: it measures 0 and would otherwise
    // fit a width of 0. An exact match fits, so 200 in 200 is shown.
    return maxWidth > 0 && maxWidth >= measuredWidth(advice, font);
}

} // namespace StatusFooterAdviceFit

namespace {

constexpr int followModeSpacing = 4;
constexpr double followModeGlyphSize = 9;
// The glyph's bottom edge sits this far below the texts' baseline.
constexpr double followModeGlyphDrop = 1;

QColor lineColor()
{
    return ViewColors::color(NamedColor::tertiary);
}

QLabel *lineLabel(const QString &text, QWidget *parent)
{
    QLabel *label = PlainText::makeLabel(text, parent);
    label->setFont(TextStyles::font(TextStyle::caption2));
    // Changes a copy of the label's own palette, so its other colours stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, lineColor());
    label->setPalette(palette);
    label->setWordWrap(false);
    // With a fixed policy the layout can neither stretch nor squeeze the label, which would cut
    // its text.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// The update notice: its text drawn as it is, with no bezel; a click asks for the update.
class UpdateNoticeButton final : public QAbstractButton {
public:
    UpdateNoticeButton(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
        , label(text)
    {
        // The version comes from the update feed: an "&" in it must not become a shortcut.
        setText(PlainText::mnemonicEscaped(text));
        setFont(TextStyles::font(TextStyle::caption2));
        setCursor(Qt::PointingHandCursor);
        // A click on the notice leaves the keyboard focus where it was, for instance in a text
        // field being edited.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Takes the unescaped text, as the escaping above is meant only for the button's own text.
        setAccessibleName(text);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(label) + 1, metrics.height()};
    }

    const QString &shownText() const { return label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(font());
        // The button repaints itself when it is pressed or released, so reading isDown here is
        // enough to dim the text. The unescaped label is drawn without a mnemonic flag, so an "&"
        // appears as typed.
        painter.setPen(ViewColors::withOpacity(lineColor(), isDown() ? 0.6 : 1.0));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    }

private:
    QString label;
};

// The follow-mode glyph, placed so that its bottom edge lies just below the texts' baseline.
class FollowModeGlyph final : public QWidget {
public:
    FollowModeGlyph(const QFont &textFont, QWidget *parent)
        : QWidget(parent)
        , ascent(QFontMetricsF(textFont).ascent())
        , lineHeight(QFontMetricsF(textFont).height())
    {
        setObjectName(QStringLiteral("followModeGlyph"));
        // The height is rounded up to whole pixels: a line height of 13.2 gives 14.
        setFixedSize(int(followModeGlyphSize), int(std::ceil(lineHeight)));
    }

    // The glyph's square, in this widget's coordinates.
    QRectF glyphRect() const
    {
        // The baseline lies one ascent below the top of the line. With an ascent of 10 the bottom
        // edge is at 11 and the square, 9 high, starts at 2.
        const double bottom = ascent + followModeGlyphDrop;
        return {0, bottom - followModeGlyphSize, followModeGlyphSize, followModeGlyphSize};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        IconCache::shared().paint(painter, glyphRect(), "arrow.down.left", lineColor());
    }

private:
    double ascent;
    double lineHeight;
};

QWidget *followModeText(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(followModeSpacing);
    // The labels and the glyph share the same top and height, so their baselines agree.
    QLabel *lead = lineLabel(QStringLiteral("Follow mode"), row);
    layout->addWidget(lead, 0, Qt::AlignTop);
    layout->addWidget(new FollowModeGlyph(lead->font(), row), 0, Qt::AlignTop);
    layout->addWidget(
        lineLabel(QStringLiteral("tracks the more recent log in the lane."), row), 0, Qt::AlignTop);
    return row;
}

} // namespace

StatusFooterAdviceView::StatusFooterAdviceView(std::function<void()> onUpdate, QWidget *parent)
    : QWidget(parent)
    , onUpdate(std::move(onUpdate))
{
    setObjectName(QStringLiteral("statusFooterAdvice"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch stays the first item and the content is added after it, which pushes the content
    // to the trailing edge. Later rebuilds replace only the content.
    layout->addStretch(1);
    // Gives `content` a widget before setMaxWidth can be called, since applyFit uses it without a
    // null check.
    rebuildContent();
}

void StatusFooterAdviceView::setAdvice(const StatusFooterAdvice &advice)
{
    if (advice == shown)
        return;
    shown = advice;
    rebuildContent();
}

void StatusFooterAdviceView::setMaxWidth(double maxWidth)
{
    if (maxWidth == widthLimit)
        return;
    widthLimit = maxWidth;
    refreshFit();
}

void StatusFooterAdviceView::followMessages(StatusFooterMessages &messages)
{
    // The signal reports only later changes, so the advice already current has to be read once
    // here.
    setAdvice(messages.current());
    connect(
        &messages, &StatusFooterMessages::currentChanged, this, &StatusFooterAdviceView::setAdvice);
}

void StatusFooterAdviceView::followWidth(QWidget *watched, std::function<double()> maxWidth)
{
    // Only one widget is watched at a time, so the filter leaves the former one first. The
    // QPointer is null if that widget has been destroyed meanwhile.
    if (widthSource)
        widthSource->removeEventFilter(this);
    widthSource = watched;
    widthOf = std::move(maxWidth);
    if (widthSource)
        widthSource->installEventFilter(this);
    if (widthOf)
        setMaxWidth(widthOf());
}

bool StatusFooterAdviceView::eventFilter(QObject *watched, QEvent *event)
{
    // A widget already has its new size when its resize event is delivered, so `widthOf` can read
    // it here. The event is only observed and goes on to the watched widget.
    if (watched == widthSource && event->type() == QEvent::Resize && widthOf)
        setMaxWidth(widthOf());
    return QWidget::eventFilter(watched, event);
}

QSize StatusFooterAdviceView::sizeHint() const
{
    // The line's height is asked for even while the advice is hidden, so hiding it gives up the
    // width but not the height.
    const int height = QFontMetrics(TextStyles::font(TextStyle::caption2)).height();
    if (!showing)
        return {0, height};
    const QSize content = this->content->sizeHint();
    // Its ideal width, which fits: the frame never cuts the text.
    return {std::min(content.width(), int(widthLimit)), std::max(height, content.height())};
}

void StatusFooterAdviceView::rebuildContent()
{
    // Deleting a widget also takes its item out of the layout, and on the first call the pointer
    // is null, which delete ignores.
    delete content;
    switch (shown.kind) {
    case StatusFooterAdvice::Kind::updateAvailable: {
        auto *button = new UpdateNoticeButton(shown.plainText(), this);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (onUpdate)
                onUpdate();
        });
        content = button;
        break;
    }
    case StatusFooterAdvice::Kind::followMode:
        content = followModeText(this);
        break;
    case StatusFooterAdvice::Kind::dragDividers:
    case StatusFooterAdvice::Kind::lanePillsVisibility:
    case StatusFooterAdvice::Kind::detailsPanel:
    case StatusFooterAdvice::Kind::saveWindowLayout:
        content = lineLabel(shown.plainText(), this);
        break;
    }
    content->setObjectName(QStringLiteral("adviceContent"));
    static_cast<QHBoxLayout *>(layout())->addWidget(content, 0, Qt::AlignVCenter);
    // The new widget has not been measured yet, so the fit is applied unconditionally, even if the
    // former advice had the same outcome.
    applyFit();
}

void StatusFooterAdviceView::refreshFit()
{
    // Acts only when the answer flips. For an advice measuring 200, going from 250 to 230 changes
    // nothing, while going on to 190 hides it.
    if (StatusFooterAdviceFit::fits(shown, widthLimit) != showing)
        applyFit();
}

void StatusFooterAdviceView::applyFit()
{
    showing = StatusFooterAdviceFit::fits(shown, widthLimit);
    content->setVisible(showing);
    // The size hint depends on `showing`, so the surrounding layout must be told to ask for it
    // again.
    updateGeometry();
}
