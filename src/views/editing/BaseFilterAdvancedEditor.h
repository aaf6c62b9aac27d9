#pragma once

#include "views/editing/AdvancedPredicateBanner.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
namespace LaneEditChrome {
class InsetField;
}
class PlainPredicateTextEditor;

// A label of fixed help text with one inline link; activating the link reports its address.
// Only the fixed parts are given: they are escaped, so no text becomes markup.
QLabel *makeLinkedHelpLabel(const QString &before, const QString &linkText, const QString &after,
    const QString &href, const QColor &color, QWidget *parent = nullptr);
// The same label's text, for a label made by makeLinkedHelpLabel.
void setLinkedHelpText(QLabel *label, const QString &before, const QString &linkText,
    const QString &after, const QString &href, const QColor &color);

// The "Simple" / "Advanced" switch of the base filter sheet. A click on a segment reports it,
// also when it is already the selected one.
class BaseFilterModePill final : public QWidget {
    Q_OBJECT
public:
    static constexpr int pillHeight = 22;
    static constexpr int cornerRadius = 4;
    static constexpr int segmentPadding = 10;
    static constexpr double backgroundOpacity = 0.08;
    static constexpr double selectedFillOpacity = 0.16;
    static constexpr double selectedTextOpacity = 0.88;
    static constexpr double textOpacity = 0.52;
    static constexpr double dividerOpacity = 0.14;

    explicit BaseFilterModePill(QWidget *parent = nullptr);

    void setAdvanced(bool advanced);
    bool isAdvanced() const { return advanced; }
    QAbstractButton *simpleSegment() const { return simple; }
    QAbstractButton *advancedSegment() const { return advancedButton; }

signals:
    void simpleSelected();
    void advancedSelected();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAbstractButton *simple;
    QAbstractButton *advancedButton;
    bool advanced = false;
};

// The raw predicate editor of the base filter sheet: the "Predicate" field and its status line.
class BaseFilterAdvancedEditor final : public QWidget {
    Q_OBJECT
public:
    static inline const QString hint
        = QStringLiteral("e.g. process CONTAINS[cd] \"Finder\" AND messageType ==[c] \"error\"");

    explicit BaseFilterAdvancedEditor(QUuid focusGroupID, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setBanner(const AdvancedPredicateBanner &banner);
    AdvancedPredicateBanner banner() const { return shownBanner; }
    void setOnCommandEnter(std::function<void()> action);
    PlainPredicateTextEditor *editor() const { return textEditor; }
    QLabel *statusLine() const { return status; }

signals:
    void textEdited(const QString &text);

private:
    void updateActive();

    PlainPredicateTextEditor *textEditor;
    LaneEditChrome::InsetField *field;
    QLabel *status;
    AdvancedPredicateBanner shownBanner;
};
