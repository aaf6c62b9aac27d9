#pragma once

#include <QTextEdit>

// Plain text the user can select and copy, wrapped onto as many lines as it needs (at word
// boundaries, or anywhere for a long path without spaces), as tall as its lines up to an
// optional cap, on a transparent background with no frame. A text is never read as markup.
class SelectableWrapText final : public QTextEdit {
    Q_OBJECT
public:
    // `maximumLines` 0 shows every line.
    explicit SelectableWrapText(
        const QString &text = {}, int maximumLines = 0, QWidget *parent = nullptr);

    // Written only when it differs, so a refresh keeps the user's selection.
    void setText(const QString &text);
    QString text() const { return shownText; }
    void setTextColor(const QColor &color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString shownText;
    int maximumLines;
    int lastHeight = -1;
};
