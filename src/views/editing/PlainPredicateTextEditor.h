#pragma once

#include "views/editing/FilterFocusGroup.h"

#include <QPlainTextEdit>

#include <functional>

// A multi-line editor for predicate text: plain text only, typographic quotes straightened as
// they are typed (the typed character and its straightening are one undo step), a hint while
// it holds only blanks, Tab and Shift+Tab moving through the filter focus group (never a tab
// character), Ctrl+Return the owner's commit and Return a line break.
class PlainPredicateTextEditor final : public QPlainTextEdit, public FilterFocusPeer {
    Q_OBJECT
public:
    static constexpr int minimumEditorHeight = 160;
    static constexpr int verticalInset = 4;

    explicit PlainPredicateTextEditor(QWidget *parent = nullptr);

    // The owner's value, straightened; written into the editor only when it differs from what
    // it shows (the caret keeps its place, limited to the new length). Emits nothing.
    void setText(const QString &text);
    QString text() const { return toPlainText(); }
    void setHint(const QString &hint);
    QString hint() const { return hintText; }
    bool isHintVisible() const;
    void setOnCommandEnter(std::function<void()> action) { onCommandEnter = std::move(action); }

    QWidget *peerWidget() override { return this; }
    bool acceptsFilterFocus() const override { return isEnabled() && !isReadOnly(); }
    void commandEnter() override;

signals:
    // After each edit by the user, with the straightened text.
    void textEdited(const QString &text);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void runUserEdit(const std::function<void()> &edit);
    void straightenDocument();
    void contentsEdited();

    QString hintText;
    std::function<void()> onCommandEnter;
    QString handledText;
    bool settingText = false;
    int userEditDepth = 0;
};
