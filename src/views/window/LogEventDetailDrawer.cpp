/*
 * Shows one log entry as rows of label and value, or a placeholder when there is no entry. An
 * entry is first turned into a plain list of texts, which is compared with the list shown last;
 * only a different list reaches the widgets. The row widgets are kept and reused from entry to
 * entry. Fonts take a separate path: a style change updates the stored typography and then every
 * existing row, without touching the texts.
 */
#include "views/window/LogEventDetailDrawer.h"

#include "views/grid/LogCellTypographyAppearanceModifier.h"
#include "views/grid/LogRowStyleSource.h"
#include "views/style/PlainText.h"
#include "views/style/SelectableWrapText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString emptyValue = QStringLiteral("\u2014");

QString shownValue(const QString &value)
{
    return value.isEmpty() ? emptyValue : value;
}

// An absent text and an empty one count alike here, so a source row is left out where a main field
// would show the dash.
bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

QFont withAppearance(QFont font, LogCellTypographyPreset preset)
{
    return LogCellTypographyAppearanceModifier::forStyle(preset, LogTextStyle::Caption, 1.0)
        .applied(std::move(font));
}

} // namespace

// Nine rows are always present; a lane title, three numeric IDs and four source rows can bring the
// list to seventeen. A lane title that is present but empty still gets its row, with the dash as
// its value.
QList<DetailFieldRow> detailFieldRows(
    const std::optional<QString> &laneTitle, const LogEvent &event)
{
    QList<DetailFieldRow> rows;
    const auto add = [&rows](const char *label, const QString &value) {
        rows.append({QString::fromUtf8(label), shownValue(value)});
    };
    if (laneTitle)
        add("Lane", *laneTitle);
    add("Timestamp", event.timestampRaw);
    add("Type", event.messageType);
    add("Message", event.eventMessage);
    add("Process", event.processImagePath);
    add("Sender", event.senderImagePath);
    add("Subsystem", event.subsystem);
    add("Category", event.category);
    if (event.processID)
        add("Process ID", QString::number(*event.processID));
    if (event.threadID)
        add("Thread ID", QString::number(*event.threadID));
    if (event.activityIdentifier)
        add("Activity ID", QString::number(*event.activityIdentifier));
    add("Volatile", event.isVolatile ? QStringLiteral("yes") : QStringLiteral("no"));
    if (event.source) {
        const LogEventSource &source = *event.source;
        if (hasText(source.file))
            add("Source file", *source.file);
        if (source.line)
            add("Source line", QString::number(*source.line));
        if (hasText(source.image))
            add("Source image", *source.image);
        if (hasText(source.symbol))
            add("Source symbol", *source.symbol);
    }
    add("Event ID", event.id);
    return rows;
}

QFont LogEventDetailDrawer::labelFont(const DetailDrawerTypography &typography)
{
    return withAppearance(LogCellTypography::labelFont(typography.preset, typography.textSizeScale),
        typography.preset);
}

QFont LogEventDetailDrawer::valueFont(const DetailDrawerTypography &typography)
{
    return withAppearance(LogCellTypography::bodyFont(typography.preset, typography.textSizeScale),
        typography.preset);
}

// The grid layout is installed on the fields widget, so the class must keep declaring `fields`
// before `grid`: members are built in declaration order.
LogEventDetailDrawer::LogEventDetailDrawer(LogRowStyleSource &styles, QWidget *parent)
    : QWidget(parent)
    , styles(styles)
    , pages(new QStackedLayout(this))
    , placeholder(PlainText::makeLabel(placeholderText))
    , scroller(new QScrollArea)
    , fields(new QWidget)
    , grid(new QGridLayout(fields))
{
    placeholder->setFont(TextStyles::font(TextStyle::caption));
    placeholder->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    placeholder->setContentsMargins(padding, padding, padding, padding);
    QPalette secondary = placeholder->palette();
    secondary.setColor(QPalette::WindowText, ViewColors::color(NamedColor::secondary));
    placeholder->setPalette(secondary);

    grid->setContentsMargins(padding, padding, padding, padding);
    grid->setHorizontalSpacing(columnSpacing);
    grid->setVerticalSpacing(rowSpacing);
    grid->setColumnMinimumWidth(0, labelWidth);
    grid->setColumnStretch(1, 1);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeading);
    fields->setAutoFillBackground(false);
    scroller->setFrameShape(QFrame::NoFrame);
    // The fields widget follows the viewport's width, which is what makes long values wrap; there
    // is no horizontal scroll bar to reach anything wider.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->viewport()->setAutoFillBackground(false);
    scroller->setWidget(fields);

    pages->addWidget(placeholder);
    pages->addWidget(scroller);
    pages->setCurrentWidget(placeholder);

    connect(&styles, &LogRowStyleSource::styleChanged, this, &LogEventDetailDrawer::readTypography);
    // No rows exist yet, so this only records the current typography for rows built later.
    readTypography();
}

void LogEventDetailDrawer::readTypography()
{
    const LogRowStyleSettings &rows = styles.style()->settings;
    const DetailDrawerTypography now{rows.preset, logTextSizeScale(rows.textSize)};
    // A style change that leaves both preset and scale alone needs no new fonts, so the rows are
    // not laid out again.
    if (now == style)
        return;
    style = now;
    for (const RowWidgets &row : rowWidgets)
        applyFonts(row);
}

void LogEventDetailDrawer::applyFonts(const RowWidgets &row) const
{
    const QFont label = labelFont(style);
    const QFont value = valueFont(style);
    row.label->setFont(label);
    row.value->setFont(value);
    // Label and value share their first baseline; the grid aligns their tops.
    const double labelAscent = QFontMetricsF(label).ascent();
    const double valueAscent = QFontMetricsF(value).ascent();
    // At most one of the two drops is above zero: with ascents of 10 for the label and 14 for the
    // value, the label moves down by 4 and the value stays. The result is rounded because margins
    // are whole pixels.
    const int labelDrop = int(std::lround(std::max(0.0, valueAscent - labelAscent)));
    const int valueDrop = int(std::lround(std::max(0.0, labelAscent - valueAscent)));
    row.label->setContentsMargins(0, labelDrop, 0, 0);
    row.value->setContentsMargins(0, valueDrop, 0, 0);
}

void LogEventDetailDrawer::setEntry(
    const std::optional<QString> &laneTitle, const LogEventPtr &entry)
{
    // The rows and the remembered list stay as they are behind the placeholder, so the same entry
    // coming back needs no widget updates.
    if (!entry) {
        pages->setCurrentWidget(placeholder);
        return;
    }
    showRows(detailFieldRows(laneTitle, *entry));
    pages->setCurrentWidget(scroller);
}

void LogEventDetailDrawer::showRows(const QList<DetailFieldRow> &rows)
{
    if (rows == shown)
        return;
    // The pool of row widgets grows but never shrinks: going from seventeen rows to nine hides the
    // last eight, and a longer entry later shows them again.
    while (rowWidgets.size() < std::size_t(rows.size())) {
        const int at = int(rowWidgets.size());
        auto *label = PlainText::makeLabel({}, fields);
        label->setFixedWidth(labelWidth);
        label->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
        QPalette secondary = label->palette();
        secondary.setColor(QPalette::WindowText, ViewColors::color(NamedColor::secondary));
        label->setPalette(secondary);
        auto *value = new SelectableWrapText({}, 0, fields);
        value->setTextColor(ViewColors::color(NamedColor::primary));
        grid->addWidget(label, at, 0, Qt::AlignTop | Qt::AlignTrailing);
        grid->addWidget(value, at, 1, Qt::AlignTop);
        rowWidgets.push_back({label, value});
        // A typography change reaches only rows that already exist, so a new row has to take its
        // fonts here.
        applyFonts(rowWidgets.back());
    }
    for (std::size_t i = 0; i < rowWidgets.size(); ++i) {
        const bool used = i < std::size_t(rows.size());
        const RowWidgets &row = rowWidgets[i];
        row.label->setVisible(used);
        row.value->setVisible(used);
        if (!used)
            continue;
        if (row.label->text() != rows[qsizetype(i)].label)
            row.label->setText(rows[qsizetype(i)].label);
        row.value->setText(rows[qsizetype(i)].value);
    }
    // The pool now holds at least as many rows as this list, which shownRows relies on when it
    // indexes the widgets.
    shown = rows;
}

bool LogEventDetailDrawer::showsPlaceholder() const
{
    return pages->currentWidget() == placeholder;
}

QList<DetailFieldRow> LogEventDetailDrawer::shownRows() const
{
    if (showsPlaceholder())
        return {};
    // Texts are read back from the widgets, not copied from the stored list, so the result
    // reflects what is on display.
    QList<DetailFieldRow> rows;
    for (std::size_t i = 0; i < std::size_t(shown.size()); ++i)
        rows.append({rowWidgets[i].label->text(), rowWidgets[i].value->toPlainText()});
    return rows;
}

// The index is checked against the whole pool, so a row hidden by a shorter entry is still
// returned, with its earlier text.
QLabel *LogEventDetailDrawer::labelAt(int row) const
{
    return row >= 0 && std::size_t(row) < rowWidgets.size() ? rowWidgets[std::size_t(row)].label
                                                            : nullptr;
}

SelectableWrapText *LogEventDetailDrawer::valueAt(int row) const
{
    return row >= 0 && std::size_t(row) < rowWidgets.size() ? rowWidgets[std::size_t(row)].value
                                                            : nullptr;
}

void LogEventDetailDrawer::paintEvent(QPaintEvent *)
{
    // The scroll viewport and the fields widget do not fill their own backgrounds, so this colour
    // shows through behind the rows.
    QPainter painter(this);
    painter.fillRect(rect(), ViewColors::color(NamedColor::textBackground));
}
