/*
 * Builds the widgets of the base filter sheet that deal with raw predicates: a two-part mode
 * switch, a predicate field with a status line, and help labels with one link. The widgets hold
 * display state only. Clicks and edits go out as signals, and the owner sends the outcome back
 * through setAdvanced(), setText() and setBanner(). The help text builder is shared by the
 * standalone labels and the status line's invalid report.
 */
#include "views/editing/BaseFilterAdvancedEditor.h"

#include "views/editing/FilterDiagnosticRow.h"
#include "views/editing/LaneEditChrome.h"
#include "views/editing/LaneEditPopover.h"
#include "views/editing/PlainPredicateTextEditor.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

QString linkedHelpHtml(const QString &before, const QString &linkText, const QString &after,
    const QString &href, const QColor &color)
{
    const QString colorName = color.name(QColor::HexArgb);
    // The multi-argument arg() fills the places in a single pass, so a "%1" inside one of the
    // texts is left as typed. Chained arg() calls would replace it.
    return QStringLiteral("<span style=\"color:%1\">%2<a href=\"%3\" style=\"color:%1; "
                          "text-decoration:underline\">%4</a>%5</span>")
        .arg(colorName, before.toHtmlEscaped(), href.toHtmlEscaped(), linkText.toHtmlEscaped(),
            after.toHtmlEscaped());
}

// One half of the mode switch. It paints just its title; the background, selected fill and divider
// come from the parent pill, so a change of selection must repaint both.
class ModeSegment final : public QAbstractButton {
public:
    ModeSegment(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::ArrowCursor);
        // A click on the switch leaves keyboard focus where it was, for instance in the predicate
        // editor.
        setFocusPolicy(Qt::NoFocus);
        setFont(TextStyles::font(TextStyle::caption, FontWeight::semibold));
    }
    void setSelected(bool on)
    {
        if (selected == on)
            return;
        selected = on;
        update();
    }
    QSize sizeHint() const override
    {
        // Padding is added on both sides: a title 40 wide asks for 40 + 2 * 10 = 60, at the pill's
        // fixed height of 22.
        return {fontMetrics().horizontalAdvance(text()) + 2 * BaseFilterModePill::segmentPadding,
            BaseFilterModePill::pillHeight};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The pill draws the selected fill, clipped to its rounded shape.
        QPainter painter(this);
        painter.setPen(ViewColors::color(NamedColor::primary,
            selected ? BaseFilterModePill::selectedTextOpacity : BaseFilterModePill::textOpacity));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool selected = false;
};

} // namespace

QLabel *makeLinkedHelpLabel(const QString &before, const QString &linkText, const QString &after,
    const QString &href, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // With this off, the label emits linkActivated and the owner decides what the link does, which
    // allows links that are not web addresses.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setLinkedHelpText(label, before, linkText, after, href, color);
    return label;
}

void setLinkedHelpText(QLabel *label, const QString &before, const QString &linkText,
    const QString &after, const QString &href, const QColor &color)
{
    // Setting the same text again would make the label parse and lay out its markup anew, so
    // unchanged text is skipped.
    const QString html = linkedHelpHtml(before, linkText, after, href, color);
    if (label->text() != html)
        label->setText(html);
}

BaseFilterModePill::BaseFilterModePill(QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Filter mode"));
    setFixedHeight(pillHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1); // the divider
    simple = new ModeSegment(QStringLiteral("Simple"), this);
    advancedButton = new ModeSegment(QStringLiteral("Advanced"), this);
    row->addWidget(simple);
    row->addWidget(advancedButton);
    // A click only reports the wish to switch. The look changes when the owner calls
    // setAdvanced(), so a refused switch needs no undoing here.
    connect(simple, &QAbstractButton::clicked, this, &BaseFilterModePill::simpleSelected);
    connect(advancedButton, &QAbstractButton::clicked, this, &BaseFilterModePill::advancedSelected);
    setAdvanced(false);
}

void BaseFilterModePill::setAdvanced(bool on)
{
    advanced = on;
    // The members are typed as QAbstractButton because ModeSegment is local to this source file.
    // The casts hold because the constructor makes both as ModeSegment.
    static_cast<ModeSegment *>(simple)->setSelected(!on);
    static_cast<ModeSegment *>(advancedButton)->setSelected(on);
    // The selection is otherwise shown by colour alone, so screen readers get it as a description.
    simple->setAccessibleDescription(on ? QString() : QStringLiteral("selected"));
    advancedButton->setAccessibleDescription(on ? QStringLiteral("selected") : QString());
    update();
}

void BaseFilterModePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // The clip must be set before the fills, which are plain rectangles. It rounds their outer
    // corners while the inner edges at the divider stay straight.
    painter.setClipPath(shape);
    painter.fillRect(rect(), ViewColors::color(NamedColor::primary, backgroundOpacity));
    const QWidget *selected = advanced ? advancedButton : simple;
    painter.fillRect(
        selected->geometry(), ViewColors::color(NamedColor::primary, selectedFillOpacity));
    // QRect::right() is the last column inside the rectangle, so one more is the gap left by the
    // layout's spacing of 1. A first segment 60 wide at x 0 ends at column 59, the divider takes
    // 60 and the second segment starts at 61.
    const int x = simple->geometry().right() + 1;
    painter.fillRect(
        QRect(x, 0, 1, height()), ViewColors::color(NamedColor::primary, dividerOpacity));
}

BaseFilterAdvancedEditor::BaseFilterAdvancedEditor(QUuid focusGroupID, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    textEditor = new PlainPredicateTextEditor;
    textEditor->setHint(hint);
    textEditor->setFocusGroupID(focusGroupID);
    field = new LaneEditChrome::InsetField(QStringLiteral("Predicate"), std::nullopt, textEditor);
    column->addWidget(field, 1);
    status = new QLabel(this);
    status->setWordWrap(true);
    status->setFont(TextStyles::font(TextStyle::caption2));
    status->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    status->hide();
    column->addWidget(status);
    connect(status, &QLabel::linkActivated, this,
        [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    // The field's active state is brought up to date before the signal goes out, so listeners find
    // the widget in step with the text.
    connect(textEditor, &PlainPredicateTextEditor::textEdited, this, [this](const QString &text) {
        updateActive();
        emit textEdited(text);
    });
}

void BaseFilterAdvancedEditor::setText(const QString &text)
{
    textEditor->setText(text);
    // Called directly so that the field is right whether or not the editor reports a text set by
    // code.
    updateActive();
}

void BaseFilterAdvancedEditor::setOnCommandEnter(std::function<void()> action)
{
    textEditor->setOnCommandEnter(std::move(action));
}

void BaseFilterAdvancedEditor::updateActive()
{
    // White space alone counts as empty, as it does for the banner.
    field->setActive(!textEditor->toPlainText().trimmed().isEmpty());
}

void BaseFilterAdvancedEditor::setBanner(const AdvancedPredicateBanner &banner)
{
    // An equal banner is skipped only when the label already shows it. The none banner needs no
    // visible label, so equality is enough. While the whole sheet is hidden isVisible() is false,
    // and the same banner is simply applied again.
    if (banner == shownBanner
        && (status->isVisible() || banner.kind == AdvancedPredicateBanner::Kind::none))
        return;
    shownBanner = banner;
    QPalette palette = status->palette();
    switch (banner.kind) {
    case AdvancedPredicateBanner::Kind::none:
        status->hide();
        return;
    case AdvancedPredicateBanner::Kind::valid:
        // The format is set in each case because the invalid report leaves the label in rich text,
        // where later plain text could be read as markup.
        status->setTextFormat(Qt::PlainText);
        status->setText(QStringLiteral("Valid predicate"));
        palette.setColor(QPalette::WindowText, ViewColors::color(NamedColor::green));
        break;
    case AdvancedPredicateBanner::Kind::invalid: {
        // Without a documentation address the link is still shown, with an empty target.
        const QString href = filterDocsUrl(QStringLiteral("advanced")).value_or(QUrl()).toString();
        status->setTextFormat(Qt::RichText);
        setLinkedHelpText(status, QStringLiteral("Invalid predicate string. See "),
            QStringLiteral("docs for help"), QString(), href, ViewColors::color(NamedColor::red));
        palette.setColor(QPalette::WindowText, ViewColors::color(NamedColor::red));
        break;
    }
    case AdvancedPredicateBanner::Kind::neverMatches:
        status->setTextFormat(Qt::PlainText);
        status->setText(banner.text);
        palette.setColor(QPalette::WindowText, ViewColors::color(NamedColor::orange));
        break;
    }
    // Reached by each kind that shows text; the none case has already returned with the old
    // palette in place.
    status->setPalette(palette);
    status->show();
}
