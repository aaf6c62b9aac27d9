#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class PickerOptionCard;
class QLabel;

// The picker's choices. The card only reports which one the user took; the window decides what
// it does.
struct WindowSessionPickerActions {
    std::function<void()> onSelectHostNewBlank;
    std::function<void()> onSelectHostNewWithSampleContent;
    std::function<void()> onSelectLogArchive;
    std::function<void()> onSelectSimulator;
    std::function<void()> onCancel;
};

// The live card's secondary link: plain text, underlined and brighter while the pointer is on
// it. It sits over the bottom of the card, so a click on it never reaches the card.
class PickerSampleLink final : public QAbstractButton {
    Q_OBJECT
public:
    static inline const QString text = QStringLiteral("Open with sample lanes");

    explicit PickerSampleLink(QWidget *parent = nullptr);

    bool isHovered() const { return hovered; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setHovered(bool value);

    bool hovered = false;
};

// The card in which the user chooses where a window's entries come from: this computer's live
// stream (blank or with sample lanes), a log archive, or a booted simulator. A new window and a
// window switching its source differ only in the header. The card holds no state about the
// choice and never closes itself; Escape and Return are not bound to it.
class WindowSessionPickerSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 420;

    WindowSessionPickerSheet(
        bool isSwitchFlow, WindowSessionPickerActions actions, QWidget *parent = nullptr);

    struct Header {
        QString title;
        QString subtitle;
    };
    static Header headerTexts(bool isSwitchFlow);
    // The window may show the card again for the other flow.
    void setSwitchFlow(bool isSwitchFlow);

    QLabel *titleLabel() const { return title; }
    QLabel *subtitleLabel() const { return subtitle; }
    PickerOptionCard *liveCard() const { return live; }
    PickerSampleLink *sampleLink() const { return sample; }
    PickerOptionCard *fileCard() const { return file; }
    PickerOptionCard *simulatorCard() const { return simulator; }
    QAbstractButton *cancelButton() const { return cancel; }

private:
    QWidget *panel(const char *icon, const QString &panelTitle, QList<QWidget *> cards);
    QWidget *liveStreamCard();

    WindowSessionPickerActions actions;
    QLabel *title = nullptr;
    QLabel *subtitle = nullptr;
    PickerOptionCard *live = nullptr;
    PickerSampleLink *sample = nullptr;
    PickerOptionCard *file = nullptr;
    PickerOptionCard *simulator = nullptr;
    QAbstractButton *cancel = nullptr;
};
