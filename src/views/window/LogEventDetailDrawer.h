#pragma once

#include "model/LogCellTypography.h"
#include "model/LogEvent.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class LogRowStyleSource;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QGridLayout;
class SelectableWrapText;

// One line of the drawer: a field's label and its value as shown.
struct DetailFieldRow {
    QString label;
    QString value;
    bool operator==(const DetailFieldRow &) const = default;
};

// Every field of an entry, in the drawer's order, each value verbatim ("—" for an empty text);
// the lane row only with a lane title, the numeric IDs and the source rows only when present.
QList<DetailFieldRow> detailFieldRows(
    const std::optional<QString> &laneTitle, const LogEvent &event);

// What the drawer's texts are set in: the log rows' typography preset and text-size factor.
struct DetailDrawerTypography {
    LogCellTypographyPreset preset = LogCellTypographyPreset::SystemMonospaced;
    double textSizeScale = 1.0;
    bool operator==(const DetailDrawerTypography &) const = default;
};

// The detail drawer's content: every field of one entry as label and value rows, or a
// placeholder text when there is none. Values can be selected and copied and wrap onto as
// many lines as they need. Labels are set in the preset's label font (not scaled by the text
// size), values in its body font, both taken from the log rows' style and set again whenever
// that style changes (the text size, the typography revision). The owner (the lane grid)
// decides the geometry, the entry and when it shows.
class LogEventDetailDrawer final : public QWidget {
    Q_OBJECT
public:
    static inline const QString placeholderText
        = QStringLiteral("Select a log row to inspect its fields.");
    static constexpr int padding = 12;
    static constexpr int rowSpacing = 6;
    static constexpr int columnSpacing = 8;
    static constexpr int labelWidth = 96;

    explicit LogEventDetailDrawer(LogRowStyleSource &styles, QWidget *parent = nullptr);

    // The entry to show, with its lane's title; no event shows the placeholder. Rows whose
    // text did not change are left as they are, selection included.
    void setEntry(const std::optional<QString> &laneTitle, const LogEventPtr &event);

    bool showsPlaceholder() const;
    QLabel *placeholderLabel() const { return placeholder; }
    QScrollArea *fieldsArea() const { return scroller; }
    // The rows as they show now: label texts and value widgets, in order.
    QList<DetailFieldRow> shownRows() const;
    QLabel *labelAt(int row) const;
    SelectableWrapText *valueAt(int row) const;
    const DetailDrawerTypography &typography() const { return style; }

    // The label and value fonts of a typography with its appearance; unlike the rows' texts,
    // the drawer's tracking leaves the text size out, for the scaled values too.
    static QFont labelFont(const DetailDrawerTypography &typography);
    static QFont valueFont(const DetailDrawerTypography &typography);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct RowWidgets {
        QLabel *label;
        SelectableWrapText *value;
    };

    void readTypography();
    void applyFonts(const RowWidgets &row) const;
    void showRows(const QList<DetailFieldRow> &rows);

    LogRowStyleSource &styles;
    DetailDrawerTypography style;
    QStackedLayout *pages;
    QLabel *placeholder;
    QScrollArea *scroller;
    QWidget *fields;
    QGridLayout *grid;
    std::vector<RowWidgets> rowWidgets;
    QList<DetailFieldRow> shown;
};
