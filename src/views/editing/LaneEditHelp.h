#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QTextDocument>

class LaneEditPopover;

// A small caption that explains its field when clicked: a press (not the release) reports
// `helpRequested`, so the owner shows the help popover. It is always as large as its whole
// title and shows the pointing hand over all of it.
class LaneEditHelpFieldLabel final : public QAbstractButton {
    Q_OBJECT
public:
    LaneEditHelpFieldLabel(const QString &title, const QString &help, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setHelp(const QString &help);
    QString help() const { return helpText; }
    void setCaptionFont(const QFont &font);
    void setTextColor(const QColor &color);
    QColor textColor() const { return color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void helpRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString helpText;
    QColor color;
};

// The help text inside a help popover: shown as it is written (never read as markup), in the
// caption style, 300 wide with 3 extra between lines, padded 12 on every edge.
class LaneEditHelpPopoverBody final : public QWidget {
    Q_OBJECT
public:
    static constexpr int textWidth = 300;
    static constexpr int padding = 12;
    static constexpr double lineSpacing = 3;

    explicit LaneEditHelpPopoverBody(const QString &help, QWidget *parent = nullptr);

    void setHelp(const QString &help);
    QString help() const { return helpText; }
    // What is laid out: the help as one plain-text document.
    const QTextDocument &document() const { return doc; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString helpText;
    QTextDocument doc;
};

// A help label's popover: one per owner, opened by the label, anchored to `anchor`.
LaneEditPopover *makeHelpPopover(const QString &help, QWidget *anchor);
