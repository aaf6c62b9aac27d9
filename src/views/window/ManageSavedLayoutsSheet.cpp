/*
 * Fills the sheet with one widget per saved window and replaces all of them when the data behind
 * them differs. The constructor and two signals, one for the saved layouts and one for the
 * windows, lead to reload(), which compares a fresh list with `shown` and calls rebuildRows() on a
 * difference. Each row widget carries its window's id as object name, and the four lookup methods
 * find it by that. Clicks go to the coordinator; the rows themselves change only through reload().
 */
#include "views/window/ManageSavedLayoutsSheet.h"

#include "shell/AppCoordinator.h"
#include "views/style/Icons.h"
#include "views/style/PlainText.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int iconButtonSize = 22;
constexpr qreal iconSide = 15;

// A borderless icon button: the icon in the secondary colour, brighter while hovered or pressed.
class RowIconButton final : public QAbstractButton {
public:
    RowIconButton(const char *icon, const QString &help, const QString &accessible, QWidget *parent)
        : QAbstractButton(parent)
        , icon(icon)
    {
        setToolTip(PlainText::toolTipEscaped(help));
        setAccessibleName(accessible);
        setCursor(Qt::PointingHandCursor);
        // With this attribute Qt repaints the button when the pointer enters or leaves, which
        // paintEvent() relies on because it reads underMouse().
        setAttribute(Qt::WA_Hover);
        // Reached by Tab but not by a click: paintEvent() lights a focused button, so click focus
        // would leave the icon lit after the pointer has gone.
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(iconButtonSize, iconButtonSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Keyboard focus counts too, since no focus frame is drawn and the brighter tint is its
        // only sign.
        const bool lit = underMouse() || isDown() || hasFocus();
        const QColor tint = ViewColors::color(lit ? NamedColor::primary : NamedColor::secondary);
        // Centred with a fractional offset: (22 - 15) / 2 gives 3.5 on each side, as iconSide is a
        // qreal.
        const QRectF box((width() - iconSide) / 2, (height() - iconSide) / 2, iconSide, iconSide);
        IconCache::shared().paint(painter, box, QLatin1String(icon), tint);
    }

private:
    // The pointer is kept, not the characters, so the caller must pass a string that outlives the
    // button, such as a literal.
    const char *icon;
};

// One line of plain text, cut at its end with an ellipsis when it does not fit.
class ElidedNameLabel final : public QLabel {
public:
    ElidedNameLabel(const QString &text, QWidget *parent)
        : QLabel(parent)
        , full(text)
    {
        PlainText::makePlain(this);
        setText(text);
        setToolTip(PlainText::toolTipEscaped(text));
        // The label takes whatever width the layout leaves, so a long name cannot widen its row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    // Without the zero width, the text's own width would be the minimum and the label could never
    // get narrow enough to elide.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cut from `full`, not from text(), which may already be shortened; that way a wider label
        // gets its letters back.
        const QString shown = fontMetrics().elidedText(full, Qt::ElideRight, width());
        if (shown != text())
            setText(shown);
    }

private:
    QString full;
};

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, ViewColors::color(NamedColor::separator));
    line->setPalette(palette);
    return line;
}

} // namespace

QList<ManageSavedLayoutsSheet::Row> ManageSavedLayoutsSheet::rowsFor(
    const QList<WindowState> &savedWindows, const QList<QUuid> &open)
{
    // Only saved windows give rows: with A and B saved and B and C open, the result is A closed
    // and B open, and C is absent.
    QList<Row> rows;
    rows.reserve(savedWindows.size());
    for (const WindowState &document : savedWindows)
        rows.append({document.id, document.name, open.contains(document.id)});
    return rows;
}

ManageSavedLayoutsSheet::ManageSavedLayoutsSheet(AppCoordinator &coordinator, QWidget *parent)
    : SheetPanel(420, 12, titleText, parent)
    , coordinator(coordinator)
    , empty(makeText(emptyText, TextStyle::body, NamedColor::secondary))
    , scroller(new QScrollArea(this))
    , list(new QWidget)
    , done(makeButton(doneText))
{
    empty->setAlignment(Qt::AlignCenter);
    empty->setMinimumHeight(emptyMinimumHeight);
    column()->addWidget(empty);

    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    auto *rowsLayout = new QVBoxLayout(list);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    // The scroll area takes ownership of `list`, which was created without a parent. Its layout
    // has to be in place before this call.
    scroller->setWidget(list);
    column()->addWidget(scroller);

    addTrailingButtons({done});
    setDefaultButton(done);

    // This only withdraws the request; the showManageSavedLayoutsChanged connection below
    // dismisses the sheet. `this->` is needed because the constructor's parameter hides the member
    // of the same name and is not captured.
    setCancelAction([this] { this->coordinator.setShowManageSavedLayouts(false); });
    connect(done, &QPushButton::clicked, this, &ManageSavedLayoutsSheet::cancelByUser);
    connect(&coordinator, &AppCoordinator::savedLayoutsListRevisionChanged, this,
        &ManageSavedLayoutsSheet::reload);
    connect(
        &coordinator.open(), &OpenWindows::windowsChanged, this, &ManageSavedLayoutsSheet::reload);
    connect(&coordinator, &AppCoordinator::showManageSavedLayoutsChanged, this, [this] {
        if (!this->coordinator.showManageSavedLayouts())
            dismissQuietly();
    });
    // The signals tell only of later changes, so the first fill is done by hand.
    reload();
}

void ManageSavedLayoutsSheet::reload()
{
    QList<Row> rows
        = rowsFor(coordinator.store().savedLayoutsByName(), coordinator.open().windowIDs());
    // `built` matters on the first call: with nothing saved, the new rows equal the still empty
    // `shown`, and without the flag the choice between empty text and list would never be made.
    // Later, equal rows keep their widgets.
    if (built && rows == shown)
        return;
    built = true;
    shown = std::move(rows);
    rebuildRows();
}

void ManageSavedLayoutsSheet::rebuildRows()
{
    auto *rowsLayout = static_cast<QVBoxLayout *>(list->layout());
    while (QLayoutItem *item = rowsLayout->takeAt(0)) {
        // Later: the click that deleted a window may still be running in a row's button.
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so the old row must be hidden to stay out of the
            // new ones' way.
            widget->hide();
            // Until it is deleted the old row is still a child of `list`; with its name left on, a
            // lookup by id could return it instead of its successor.
            widget->setObjectName(QString());
            widget->deleteLater();
        }
        // takeAt() hands the item to the caller. Deleting it does not delete the widget, and the
        // closing stretch has no widget at all.
        delete item;
    }
    for (const Row &row : std::as_const(shown)) {
        auto *line = new QWidget(list);
        line->setObjectName(row.id.toString());
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 8, 0, 8);
        layout->setSpacing(12);
        auto *name = new ElidedNameLabel(row.name, line);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(TextStyles::font(TextStyle::body));
        layout->addWidget(name, 1);
        if (row.isOpen) {
            QLabel *caption = makeText(windowOpenText, TextStyle::caption, NamedColor::secondary);
            caption->setObjectName(QStringLiteral("open-caption"));
            caption->setWordWrap(false);
            layout->addWidget(caption);
        } else {
            auto *open = new RowIconButton(
                "arrow.up.forward.square", openHelp, QStringLiteral("Open ") + row.name, line);
            open->setObjectName(QStringLiteral("open"));
            auto *remove = new RowIconButton(
                "trash", deleteHelp, QStringLiteral("Delete ") + row.name, line);
            remove->setObjectName(QStringLiteral("delete"));
            layout->addWidget(open);
            layout->addWidget(remove);
            // The id is copied into the lambda because `row` refers into `shown`, which reload()
            // replaces.
            connect(open, &QAbstractButton::clicked, this, [this, id = row.id] { openSaved(id); });
            connect(
                remove, &QAbstractButton::clicked, this, [this, id = row.id] { deleteSaved(id); });
        }
        rowsLayout->addWidget(line);
        rowsLayout->addWidget(divider(list));
    }
    // The stretch takes up spare height, so that the rows stay together at the top.
    rowsLayout->addStretch(1);
    const bool none = shown.isEmpty();
    empty->setVisible(none);
    scroller->setVisible(!none);
    // The list is as tall as its rows, up to its cap; beyond that it scrolls.
    list->adjustSize();
    const int contentHeight = rowsLayout->sizeHint().height();
    // For example, five rows of 40 with dividers of 1 give 205 and are shown whole; eight give 328
    // and are held to 300.
    scroller->setFixedHeight(std::min(contentHeight, listMaximumHeight));
    updateGeometry();
}

// Looks for the row among the direct children of `list`, then for the button inside it. The result
// is null for an unknown id and also for an open window, whose row has a caption instead of
// buttons.
QAbstractButton *ManageSavedLayoutsSheet::openButton(const QUuid &id) const
{
    QWidget *line = list->findChild<QWidget *>(id.toString(), Qt::FindDirectChildrenOnly);
    return line ? line->findChild<QAbstractButton *>(QStringLiteral("open")) : nullptr;
}

QAbstractButton *ManageSavedLayoutsSheet::deleteButton(const QUuid &id) const
{
    QWidget *line = list->findChild<QWidget *>(id.toString(), Qt::FindDirectChildrenOnly);
    return line ? line->findChild<QAbstractButton *>(QStringLiteral("delete")) : nullptr;
}

// The label's text may be the shortened name; rows() has the full one.
QLabel *ManageSavedLayoutsSheet::nameLabel(const QUuid &id) const
{
    QWidget *line = list->findChild<QWidget *>(id.toString(), Qt::FindDirectChildrenOnly);
    return line ? line->findChild<QLabel *>(QStringLiteral("name")) : nullptr;
}

QLabel *ManageSavedLayoutsSheet::openCaption(const QUuid &id) const
{
    QWidget *line = list->findChild<QWidget *>(id.toString(), Qt::FindDirectChildrenOnly);
    return line ? line->findChild<QLabel *>(QStringLiteral("open-caption")) : nullptr;
}

void ManageSavedLayoutsSheet::openSaved(const QUuid &id)
{
    // Withdrawn first: the window that opens becomes frontmost as it appears, and must not find
    // the request still standing and show this sheet in its turn.
    const QPointer<ManageSavedLayoutsSheet> self(this);
    coordinator.setShowManageSavedLayouts(false);
    coordinator.openSavedWindow(id);
    // The pointer clears itself when the sheet is destroyed, so the dismissal runs on a living
    // sheet or not at all.
    if (self)
        dismissQuietly();
}

// No row is taken out here; it goes when the coordinator reports the changed list and reload()
// runs.
void ManageSavedLayoutsSheet::deleteSaved(const QUuid &id)
{
    coordinator.deleteSavedWindow(id);
}
