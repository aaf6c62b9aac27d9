#include "views/window/WindowView.h"

#include "filter/PredicateText.h"
#include "storage/WindowState.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

QLabel *plainLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Window names and filters are shown as typed: no mnemonics, no rich text.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QString sourceText(const WindowState &document)
{
    switch (document.logSource) {
    case SessionLogSource::host:
        return QObject::tr("This machine's journal");
    case SessionLogSource::logArchive:
        return document.logArchivePath ? QObject::tr("Archive %1").arg(*document.logArchivePath)
                                       : QString();
    case SessionLogSource::simulatorStub:
        if (document.simulatorDeviceName)
            return QObject::tr("Device %1").arg(*document.simulatorDeviceName);
        return document.simulatorDeviceID
            ? QObject::tr("Device %1").arg(*document.simulatorDeviceID)
            : QString();
    }
    return {};
}

} // namespace

WindowViewSummary summaryOf(const WindowState &document)
{
    // A filter that narrows nothing (empty, "TRUEPREDICATE", the empty filter's "FALSEPREDICATE")
    // is not shown: the window then reads its whole source.
    const QString filter
        = isMeaningfulPredicate(document.basePredicate) ? document.basePredicate : QString();
    return {document.name, sourceText(document), filter};
}

WindowView::WindowView(const QUuid &windowID, WindowViewHooks hooks, QWidget *parent)
    : QWidget(parent)
    , id(windowID)
    , hooks(std::move(hooks))
    , nameLabel(plainLabel(this))
    , sourceLabel(plainLabel(this))
    , filterLabel(plainLabel(this))
{
    QFont title = nameLabel->font();
    title.setPointSizeF(title.pointSizeF() * 1.5);
    title.setBold(true);
    nameLabel->setFont(title);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(nameLabel);
    layout->addWidget(sourceLabel);
    layout->addWidget(filterLabel);
    layout->addStretch();
    showSummary();
}

void WindowView::setSummary(const WindowViewSummary &summary)
{
    // Every change of the document arrives here, most of them (frame, pauses) not shown.
    if (summary == shown)
        return;
    shown = summary;
    showSummary();
}

void WindowView::showSummary()
{
    const WindowViewSummary &summary = shown;
    nameLabel->setText(summary.name);
    sourceLabel->setText(summary.source.isEmpty() ? tr("No log source chosen")
                                                  : tr("Source: %1").arg(summary.source));
    filterLabel->setText(summary.baseFilter.isEmpty()
            ? tr("No base filter")
            : tr("Base filter: %1").arg(summary.baseFilter));
    showTitle();
}

void WindowView::showTitle()
{
    // The window carries its document's name, so that windows can be told apart in the task
    // switcher; the desktop adds the application's name.
    if (QWidget *top = window(); top != this)
        top->setWindowTitle(shown.name);
}

void WindowView::closeWindow()
{
    if (hooks.performClose)
        hooks.performClose(id);
}

void WindowView::cancelSetup()
{
    closeWindow();
}

void WindowView::closeAfterDeviceDisconnect()
{
    closeWindow();
}

void WindowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    showTitle();
    if (appeared || event->spontaneous())
        return;
    appeared = true;
    if (hooks.didAppear)
        hooks.didAppear(id);
}
