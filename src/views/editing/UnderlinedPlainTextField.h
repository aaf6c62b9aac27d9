#pragma once

#include <QColor>
#include <QLineEdit>

#include <functional>

// A borderless one-line field that draws a thin underline only while it has the keyboard
// focus: the lane title field and the window's name field in the top bar.
class UnderlinedPlainTextField final : public QLineEdit {
    Q_OBJECT
public:
    struct Options {
        // The top bar's name pill: always 22 high, bottom padding 5 while focused, else 0.
        bool navPillBottomAligned = false;
        // Takes the keyboard focus one event-loop turn after it is shown.
        bool focusOnAppear = false;
        // Return and Escape end editing (the field gives up the focus); otherwise both travel
        // on to the surrounding view.
        bool blursOnEnterAndEscape = false;
    };
    static constexpr int pillHeight = 22;

    UnderlinedPlainTextField(
        const QFont &font, const QColor &foreground, Options options, QWidget *parent = nullptr);

    // Writes the text only when it differs from what the field shows (keeps caret and undo).
    void setValue(const QString &text);
    void setForeground(const QColor &color);
    const Options &options() const { return opts; }
    // Told every change of the field's keyboard focus, with the new focus.
    void setOnFocusChange(std::function<void(bool)> callback)
    {
        onFocusChange = std::move(callback);
    }

    bool isFocused() const { return focused; }
    // The padding under the text: 4, or in the pill layout 5 while focused and 0 while not.
    static int bottomPadding(bool navPillBottomAligned, bool focused);
    // The underline: the separator colour at 0.55 while focused, clear otherwise.
    static QColor underlineColor(bool focused);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setFocused(bool value);
    void applyPadding();

    Options opts;
    bool focused = false;
    std::function<void(bool)> onFocusChange;
};
