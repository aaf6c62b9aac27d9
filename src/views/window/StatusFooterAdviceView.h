#pragma once

#include "shell/StatusFooterAdvice.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>

class StatusFooterMessages;

// Whether a footer advice fits the width it is given: it is shown whole or not at all.
namespace StatusFooterAdviceFit {

// The follow-mode tip's glyph, which its plain text leaves out.
inline constexpr double followModeGlyphWidth = 14;

// The system font at 11, made once.
const QFont &measuringFont();
// The advice's plain text in `font`, plus the glyph for the follow-mode tip.
double measuredWidth(const StatusFooterAdvice &advice, const QFont &font = measuringFont());
// A positive width that the measured width does not exceed.
bool fits(const StatusFooterAdvice &advice, double maxWidth, const QFont &font = measuringFont());

} // namespace StatusFooterAdviceFit

// The footer's line of advice: an update notice, whose click runs `onUpdate`, or a tip. It draws
// itself only while its whole text fits `maxWidth`, aligned to its trailing edge, in the
// smallest caption style and the tertiary colour; otherwise it shows nothing and asks for no
// width.
class StatusFooterAdviceView final : public QWidget {
    Q_OBJECT
public:
    explicit StatusFooterAdviceView(std::function<void()> onUpdate, QWidget *parent = nullptr);

    const StatusFooterAdvice &advice() const { return shown; }
    void setAdvice(const StatusFooterAdvice &advice);
    double maxWidth() const { return widthLimit; }
    void setMaxWidth(double maxWidth);
    // Whether the advice is drawn (it fits).
    bool isShowingAdvice() const { return showing; }

    // Shows the current advice of `messages` and follows its changes.
    void followMessages(StatusFooterMessages &messages);
    // Takes the maximum width from `maxWidth` now and again whenever `watched` changes size.
    void followWidth(QWidget *watched, std::function<double()> maxWidth);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildContent();
    void refreshFit();
    void applyFit();

    std::function<void()> onUpdate;
    StatusFooterAdvice shown;
    double widthLimit = 0;
    bool showing = false;
    QWidget *content = nullptr;
    QPointer<QWidget> widthSource;
    std::function<double()> widthOf;
};
