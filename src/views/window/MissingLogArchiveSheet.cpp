/*
 * Lays out the message, the path if there is one, and four buttons, each of which passes its own
 * callback from `actions` to run().
 */
#include "views/window/MissingLogArchiveSheet.h"

#include "views/style/SelectableWrapText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MissingLogArchiveSheet::MissingLogArchiveSheet(
    const std::optional<QString> &path, Actions givenActions, QWidget *parent)
    : SheetPanel(480, 16, titleText, parent)
    , actions(std::move(givenActions))
    , close(makeButton(closeText))
    , simulator(makeButton(simulatorText))
    , live(makeButton(liveText))
    , openFile(makeButton(openFileText))
{
    column()->addWidget(makeText(messageText, TextStyle::body, NamedColor::secondary));
    // An absent path and an empty one are treated alike: no line is added and pathLine keeps its
    // null default.
    if (path && !path->isEmpty()) {
        pathLine = new SelectableWrapText(*path, pathMaximumLines, this);
        pathLine->setFont(TextStyles::font(TextStyle::caption));
        pathLine->setTextColor(ViewColors::color(NamedColor::secondary));
        column()->addWidget(pathLine);
    }
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(close);
    // The stretch sets Close Window apart on the left from the three ways to go on at the right.
    row->addStretch(1);
    row->addWidget(simulator);
    row->addWidget(live);
    row->addWidget(openFile);
    column()->addLayout(row);
    setDefaultButton(openFile);
    // Escape does nothing: only the four choices end this sheet.
    setCancelAction({}, false);

    // The lambdas read the member `actions` at the time of the click. The constructor's parameter
    // has another name and was moved from, so it must not be used here.
    connect(close, &QPushButton::clicked, this, [this] { run(actions.onClose); });
    connect(simulator, &QPushButton::clicked, this, [this] { run(actions.onSimulator); });
    connect(live, &QPushButton::clicked, this, [this] { run(actions.onLive); });
    connect(openFile, &QPushButton::clicked, this, [this] { run(actions.onOpenFile); });
}
