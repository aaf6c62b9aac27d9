/*
 * Builds the settings content and keeps its controls and AppSettings in step. A user's change goes
 * from a control's signal to a setter on the settings; their change signals lead back to
 * syncFromSettings(), which rewrites the controls with their signals blocked, so the round ends
 * there. Sidebar rows and stacked panes share the order of SettingsSections::all, and one index
 * selects in both. The constructor must build the widgets before it syncs or selects a section,
 * because both steps reach through the control pointers.
 */
#include "views/window/SettingsView.h"

#include "AppInfo.h"
#include "model/LaneModel.h"
#include "shell/AppCoordinator.h"
#include "storage/AppSettings.h"
#include "views/style/Icons.h"
#include "views/style/PlainText.h"
#include "views/style/TextStyles.h"
#include "views/style/ViewColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace SettingsSections {

QString rawValue(SettingsSection section)
{
    switch (section) {
    case SettingsSection::appearance:
        return QStringLiteral("appearance");
    case SettingsSection::behaviour:
        return QStringLiteral("behaviour");
    case SettingsSection::about:
        return QStringLiteral("about");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new section is not handled here.
    return {};
}

// Searches by comparing with rawValue(), so the two directions cannot drift apart and a new
// section needs its text in one place only.
std::optional<SettingsSection> fromRawValue(QStringView text)
{
    for (SettingsSection section : all) {
        if (rawValue(section) == text)
            return section;
    }
    return std::nullopt;
}

QString title(SettingsSection section)
{
    switch (section) {
    case SettingsSection::appearance:
        return QStringLiteral("Appearance");
    case SettingsSection::behaviour:
        return QStringLiteral("Behaviour");
    case SettingsSection::about:
        return QStringLiteral("About");
    }
    return {};
}

const char *symbol(SettingsSection section)
{
    switch (section) {
    case SettingsSection::appearance:
        return "paintbrush";
    case SettingsSection::behaviour:
        return "macwindow";
    case SettingsSection::about:
        return "info.circle";
    }
    return "";
}

} // namespace SettingsSections

namespace HistoryLimitControl {

int lastPosition()
{
    // Positions count from 0, so five options would give a last position of 4.
    return int(LaneModel::historyLimitOptions.size()) - 1;
}

int position(qint64 storedLimit)
{
    return LaneModel::historyLimitOptionIndex(storedLimit);
}

qint64 limitAt(double position)
{
    // std::round takes halves away from zero; NaN goes to the first position.
    const double rounded = std::isnan(position) ? 0.0 : std::round(position);
    // The clamp works on the double, before the conversion, because converting a double that int
    // cannot hold is undefined. With a last position of 4, 2.5 rounds to 3, -7 becomes 0, and
    // 1e300 or infinity becomes 4. NaN had to be replaced earlier, since a clamp lets it through.
    const int index = int(std::clamp(rounded, 0.0, double(lastPosition())));
    return LaneModel::historyLimitOptions[std::size_t(index)];
}

QString label(qint64 storedLimit, const QLocale &locale)
{
    // Goes through position(), as the slider does, so the text and the slider's handle cannot
    // disagree about a stored limit that lies between two options.
    const qint64 shown = LaneModel::historyLimitOptions[std::size_t(position(storedLimit))];
    const QString number = shown == LaneModel::historyLimitOptions.front() ? QString::number(shown)
                                                                           : locale.toString(shown);
    return number + QStringLiteral(" logs");
}

} // namespace HistoryLimitControl

namespace {

std::optional<QString> buildValue(const char *raw)
{
    // A null pointer gives an empty string here, so it ends as a missing value just like a blank
    // one.
    const QString trimmed = QString::fromUtf8(raw).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QUrl> webAddress(const QString &text)
{
    // StrictMode refuses malformed text instead of repairing it. The host test then rejects text
    // that parses but names no server, and the scheme test keeps other kinds of address, such as
    // file or mailto, from becoming links. QUrl stores the scheme in lower case, so "HTTPS" passes
    // too.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return std::nullopt;
    return url;
}

void setTextColor(QWidget *widget, NamedColor color)
{
    // palette() gives a read-only reference, so a copy is changed and set back. The other roles
    // keep their colours.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, ViewColors::color(color));
    palette.setColor(QPalette::Text, ViewColors::color(color));
    widget->setPalette(palette);
}

QLabel *textLabel(const QString &text, TextStyle style, QWidget *parent,
    std::optional<FontWeight> weight = std::nullopt)
{
    QLabel *label = PlainText::makeLabel(text, parent);
    label->setFont(TextStyles::font(style, weight));
    return label;
}

// A group of rows as the grouped form style draws it: a rounded, slightly lighter panel.
class SettingsGroup final : public QWidget {
public:
    explicit SettingsGroup(QWidget *parent)
        : QWidget(parent)
        , rows(new QVBoxLayout(this))
    {
        // Rows bring their own padding. With no margin or spacing here they fill the panel edge to
        // edge, and the separators alone stand between them.
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
    }

    // Puts a separator before each row except the first: three rows get two separators, and none
    // trails after the last. The separators are also kept in a list, which paintEvent() walks.
    void addRow(QWidget *row)
    {
        if (rows->count() > 0) {
            // A plain widget that paints nothing itself. It only reserves one pixel of height in
            // the layout, and the group draws the line at its geometry.
            auto *separator = new QWidget(this);
            separator->setFixedHeight(1);
            separator->setObjectName(QStringLiteral("separator"));
            rows->addWidget(separator);
            separators.append(separator);
        }
        // Rows arrive without a parent; from here on the group owns and deletes them.
        row->setParent(this);
        rows->addWidget(row);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the middle of the one-pixel pen on pixel centres, so the
        // border is sharp and is not cut off. In a panel 100 wide the edges lie at 0.5 and 99.5,
        // and the pen covers 0 to 1 and 99 to 100.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(ViewColors::color(NamedColor::separator), 1));
        painter.setBrush(ViewColors::color(NamedColor::primary, 0.04));
        painter.drawRoundedRect(box, 8, 8);
        // The lines are filled rectangles; the border pen left on would draw around each one and
        // thicken it.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ViewColors::color(NamedColor::separator));
        // The inset of 12 matches the side margins of the rows, so the lines start where the
        // titles do. as_const keeps the loop from detaching the list.
        for (const QWidget *separator : std::as_const(separators))
            painter.drawRect(QRectF(separator->geometry()).adjusted(12, 0, -12, 0));
    }

private:
    QVBoxLayout *rows;
    QList<QWidget *> separators;
};

// A form row: the title on the left, the control on the right.
QWidget *formRow(const QString &title, QWidget *control)
{
    // Has no parent yet: the caller must pass the row to SettingsGroup::addRow(), which adopts it.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(textLabel(title, TextStyle::body, row));
    // Takes up the spare width and so pushes the control to the right edge.
    layout->addStretch(1);
    control->setParent(row);
    layout->addWidget(control);
    return row;
}

QCheckBox *toggle(const QString &title)
{
    // The box gets no text of its own, because formRow() shows the title as a separate label. The
    // accessible name is what lets a screen reader announce the box.
    auto *box = new QCheckBox;
    box->setAccessibleName(title);
    box->setObjectName(title);
    return box;
}

// A text drawn as a link, in the accent colour, underlined while hovered.
class SettingsLinkButton final : public QAbstractButton {
public:
    SettingsLinkButton(const QString &title, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        // The link can be reached with the Tab key, but a click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Makes Qt repaint the widget when the pointer enters or leaves. paintEvent() relies on
        // that to add and remove the underline.
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        // Measured from the current font, so a font set after construction counts. The fixed size
        // policy then holds the widget to this size, and only the text itself is clickable.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The underline goes on a copy: calling setFont() on the widget while painting would
        // trigger another update.
        QFont shown = font();
        shown.setUnderline(underMouse());
        painter.setFont(shown);
        painter.setPen(ViewColors::color(NamedColor::accent, isDown() ? 0.6 : 1.0));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

QString textSizeTitle(LogTextSize size)
{
    switch (size) {
    case LogTextSize::small:
        return QStringLiteral("Small");
    case LogTextSize::medium:
        return QStringLiteral("Medium");
    case LogTextSize::large:
        return QStringLiteral("Large");
    }
    return {};
}

QString reopenTitle(WindowReopenPlayState state)
{
    switch (state) {
    case WindowReopenPlayState::playAll:
        return QStringLiteral("Start all lanes");
    case WindowReopenPlayState::pauseAll:
        return QStringLiteral("Pause all lanes");
    case WindowReopenPlayState::preserve:
        return QStringLiteral("Continue from previous session");
    }
    return {};
}

// Shows a value by its position in the same array the box was filled from, so the third case gives
// index 2. A value that is not in the array gives -1, which leaves the box without a choice.
template <typename E, std::size_t N>
void selectCase(QComboBox *box, const std::array<E, N> &cases, E value)
{
    // Blocks currentIndexChanged, whose handler would write the shown value back into the
    // settings. The box still updates its own display.
    const QSignalBlocker blocker(box);
    const auto found = std::find(cases.begin(), cases.end(), value);
    box->setCurrentIndex(found == cases.end() ? -1 : int(found - cases.begin()));
}

void setChecked(QCheckBox *box, bool checked)
{
    // toggled also fires for changes made by code, so it is blocked here for the same reason as in
    // selectCase().
    const QSignalBlocker blocker(box);
    box->setChecked(checked);
}

// The running application's icon; without one, the product's initial on an accent tile.
QPixmap applicationIcon(qreal ratio)
{
    const QSize size(96, 96);
    const QIcon windowIcon = QApplication::windowIcon();
    if (!windowIcon.isNull())
        return windowIcon.pixmap(size, ratio);
    // The tile is allocated in device pixels but drawn in logical ones. At a ratio of 2 it holds
    // 192 by 192 pixels, while the coordinates below still run from 0 to 96.
    QPixmap tile(size * ratio);
    tile.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so the area outside the rounded tile must be cleared.
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    // Leaves 6 free on each side: 6 + 84 + 6 = 96.
    const QRectF box(6, 6, 84, 84);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ViewColors::color(NamedColor::accent));
    painter.drawRoundedRect(box, 19, 19);
    painter.setPen(Qt::white);
    painter.setFont(TextStyles::systemFont(52, FontWeight::semibold));
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("Q"));
    return tile;
}

// Returns the pane and hands its layout back through the reference parameter, so the caller can go
// on adding to it.
QWidget *paneWithMargins(QWidget *parent, QVBoxLayout *&layout)
{
    auto *pane = new QWidget(parent);
    layout = new QVBoxLayout(pane);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(8);
    return pane;
}

} // namespace

SettingsAboutInfo SettingsAboutInfo::fromBuild()
{
    // The maker's address is trimmed but not made optional; webAddress() decides later whether it
    // can be a link.
    return {buildValue(AppInfo::shortVersion), buildValue(AppInfo::buildNumber),
        buildValue(AppInfo::websiteOrigin), QString::fromUtf8(AppInfo::makerAddress).trimmed()};
}

QString SettingsAboutInfo::versionText() const
{
    const QString unknown = QStringLiteral("?");
    // The two-argument arg() fills both places in one pass, so a version text that itself
    // contained "%2" would stay as it is.
    return QStringLiteral("Version %1 (%2)")
        .arg(shortVersion.value_or(unknown), buildNumber.value_or(unknown));
}

std::optional<QUrl> SettingsAboutInfo::productLink() const
{
    if (!websiteOrigin)
        return std::nullopt;
    return webAddress(*websiteOrigin + QLatin1Char('/'));
}

std::optional<QUrl> SettingsAboutInfo::makerLink() const
{
    return webAddress(makerAddress);
}

// The settings and the coordinator are kept as references and must outlive the view, whose
// controls call into them at every change.
SettingsView::SettingsView(AppSettings &settings, AppCoordinator &coordinator,
    std::function<void()> checkForUpdates, SettingsAboutInfo about, QWidget *parent)
    : QWidget(parent)
    , settings(settings)
    , coordinator(coordinator)
    , checkForUpdates(std::move(checkForUpdates))
    , about(std::move(about))
{
    setObjectName(QStringLiteral("settingsView"));
    setFixedSize(contentSize);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildSidebar());
    root->addWidget(buildDetail(), 1);
    // The settings are shown before their signals are connected below, and both steps need the
    // controls that the two build calls created.
    syncFromSettings();
    setSection(SettingsSection::appearance);

    // The controls follow the settings; their own signals are blocked while they do, so that
    // showing a value never stores it again.
    connect(&settings, &AppSettings::logTextSizeChanged, this, &SettingsView::logTextSizeChanged);
    // These signals need nothing but a sync. logTextSizeChanged is left out of the list because
    // its own handler syncs and also raises the revision.
    for (auto changed :
        {&AppSettings::showLogFilepathChanged, &AppSettings::statusFooterTipsEnabledChanged,
            &AppSettings::windowReopenPlayStateChanged,
            &AppSettings::createNewWindowsWithoutLanesChanged,
            &AppSettings::defaultLaneHistoryLimitChanged,
            &AppSettings::promptIfSimulatorDisconnectsChanged})
        connect(&settings, changed, this, &SettingsView::syncFromSettings);
}

void SettingsView::setSection(SettingsSection section)
{
    shownSection = section;
    // One index serves both the sidebar and the panes: appearance is 0, behaviour 1, about 2.
    const int index
        = int(std::find(SettingsSections::all.begin(), SettingsSections::all.end(), section)
            - SettingsSections::all.begin());
    {
        // A call from code moves the sidebar's row, and without the block currentRowChanged would
        // enter this method a second time.
        const QSignalBlocker blocker(sidebar);
        sidebar->setCurrentRow(index);
    }
    sectionTitle->setText(SettingsSections::title(section));
    panes->setCurrentIndex(index);
}

// Only stores the limit. The label beside the slider is not touched here; it follows when the
// settings report the change and syncFromSettings() runs.
void SettingsView::setHistoryIndex(double position)
{
    settings.setDefaultLaneHistoryLimit(HistoryLimitControl::limitAt(position));
}

void SettingsView::logTextSizeChanged()
{
    syncFromSettings();
    // AppSettings has stored the size before telling, so the rows read the new one.
    coordinator.raiseLogCellTypographyRevision();
}

// Rereads all the settings shown, whichever one changed, so a single handler serves every change
// signal. Nothing in it may store a value, or one change would set off another.
void SettingsView::syncFromSettings()
{
    selectCase(textSize, allLogTextSizes, settings.logTextSize());
    setChecked(showFilepath, settings.showLogFilepath());
    setChecked(footerTips, settings.statusFooterTipsEnabled());
    selectCase(reopenState, allWindowReopenPlayStates, settings.windowReopenPlayState());
    setChecked(withoutLanes, settings.createNewWindowsWithoutLanes());
    setChecked(simulatorPrompt, settings.promptIfSimulatorDisconnects());
    const qint64 limit = settings.defaultLaneHistoryLimit();
    {
        // Here the block also protects the stored value. If 1000 and 5000 were neighbouring
        // options and 1200 was stored, the slider would move to the position of 1000, and its
        // valueChanged would then overwrite 1200 with 1000.
        const QSignalBlocker blocker(historySlider);
        historySlider->setValue(HistoryLimitControl::position(limit));
    }
    historyLabel->setText(HistoryLimitControl::label(limit));
}

QWidget *SettingsView::buildSidebar()
{
    sidebar = new QListWidget(this);
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar->setFixedWidth(sidebarWidth);
    sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sidebar->setFrameShape(QFrame::NoFrame);
    sidebar->setIconSize(QSize(16, 16));
    sidebar->setSpacing(2);
    sidebar->setFont(TextStyles::font(TextStyle::body));
    QPalette palette = sidebar->palette();
    // Base is the role an item view fills its background with.
    palette.setColor(QPalette::Base, ViewColors::color(NamedColor::windowBackground));
    sidebar->setPalette(palette);
    sidebar->setContentsMargins(8, 8, 8, 8);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    for (SettingsSection section : SettingsSections::all) {
        // Accent-coloured, and white on the selection's accent fill.
        QIcon icon;
        // The icon holds one pixmap per mode, and the list picks the Selected one for the
        // highlighted row by itself.
        for (auto [mode, color] : {std::pair{QIcon::Normal, NamedColor::accent},
                 std::pair{QIcon::Selected, NamedColor::primary}})
            icon.addPixmap(IconCache::shared().pixmap(SettingsSections::symbol(section),
                               QSizeF(16, 16), ratio, ViewColors::color(color)),
                mode);
        // Constructing the item with the list as its parent appends it and gives the list
        // ownership. Row numbers therefore equal positions in SettingsSections::all.
        auto *item = new QListWidgetItem(icon, SettingsSections::title(section), sidebar);
        item->setData(Qt::UserRole, SettingsSections::rawValue(section));
        item->setSizeHint(QSize(sidebarWidth - 8, 28));
    }
    connect(sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item; the shown section then stays.
        if (row >= 0 && row < int(SettingsSections::all.size()))
            setSection(SettingsSections::all[std::size_t(row)]);
    });
    return sidebar;
}

QWidget *SettingsView::buildDetail()
{
    auto *detail = new QWidget(this);
    detail->setObjectName(QStringLiteral("settingsDetail"));
    // A plain child widget does not paint its Window colour unless this is on, and the palette set
    // below would have no effect.
    detail->setAutoFillBackground(true);
    QPalette palette = detail->palette();
    palette.setColor(QPalette::Window, ViewColors::color(NamedColor::platformWindowBackground));
    detail->setPalette(palette);
    auto *column = new QVBoxLayout(detail);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Starts empty; setSection() fills in the text.
    sectionTitle = textLabel(QString(), TextStyle::title2, detail, FontWeight::semibold);
    sectionTitle->setObjectName(QStringLiteral("sectionTitle"));
    sectionTitle->setContentsMargins(20, 16, 0, 4);
    column->addWidget(sectionTitle);
    panes = new QStackedWidget(detail);
    // The panes must be added in the order of SettingsSections::all, because setSection() selects
    // them by that index. A new section needs its pane at the same place.
    panes->addWidget(buildAppearancePane());
    panes->addWidget(buildBehaviourPane());
    panes->addWidget(buildAboutPane());
    column->addWidget(panes, 1);
    return detail;
}

QWidget *SettingsView::buildAppearancePane()
{
    QVBoxLayout *layout = nullptr;
    QWidget *pane = paneWithMargins(this, layout);
    pane->setObjectName(QStringLiteral("appearancePane"));
    auto *group = new SettingsGroup(pane);

    textSize = new QComboBox;
    textSize->setObjectName(QStringLiteral("Log text size"));
    textSize->setAccessibleName(QStringLiteral("Log text size"));
    for (LogTextSize size : allLogTextSizes)
        textSize->addItem(textSizeTitle(size));
    // Connected only after the items are in. Adding the first item to an empty box selects it and
    // emits this signal, which would overwrite the stored size with the first one in the list.
    connect(textSize, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1, meaning no choice, stores nothing.
        if (index >= 0 && index < int(allLogTextSizes.size()))
            settings.setLogTextSize(allLogTextSizes[std::size_t(index)]);
    });
    group->addRow(formRow(QStringLiteral("Log text size"), textSize));

    showFilepath = toggle(QStringLiteral("Show log filepath"));
    connect(showFilepath, &QCheckBox::toggled, this,
        [this](bool on) { settings.setShowLogFilepath(on); });
    group->addRow(formRow(QStringLiteral("Show log filepath"), showFilepath));

    footerTips = toggle(QStringLiteral("Show tips in status bar"));
    connect(footerTips, &QCheckBox::toggled, this,
        [this](bool on) { settings.setStatusFooterTipsEnabled(on); });
    group->addRow(formRow(QStringLiteral("Show tips in status bar"), footerTips));

    layout->addWidget(group);
    // Takes the spare height, so the group stays at the top of the pane.
    layout->addStretch(1);
    return pane;
}

QWidget *SettingsView::buildBehaviourPane()
{
    QVBoxLayout *layout = nullptr;
    QWidget *pane = paneWithMargins(this, layout);
    pane->setObjectName(QStringLiteral("behaviourPane"));
    // Adds a header with an empty group under it and returns the group for its rows. It captures
    // the locals by reference, so it must not outlive this function.
    auto addSection = [&](const QString &header) {
        QLabel *title = textLabel(header, TextStyle::headline, pane);
        title->setObjectName(QStringLiteral("sectionHeader"));
        title->setContentsMargins(4, 4, 0, 0);
        layout->addWidget(title);
        auto *group = new SettingsGroup(pane);
        layout->addWidget(group);
        return group;
    };

    SettingsGroup *windows = addSection(QStringLiteral("Windows"));
    reopenState = new QComboBox;
    reopenState->setObjectName(QStringLiteral("When reopening a window"));
    reopenState->setAccessibleName(QStringLiteral("When reopening a window"));
    for (WindowReopenPlayState state : allWindowReopenPlayStates)
        reopenState->addItem(reopenTitle(state));
    // Connected after filling, as with the text size, so that building the pane does not store the
    // first state.
    connect(reopenState, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < int(allWindowReopenPlayStates.size()))
            settings.setWindowReopenPlayState(allWindowReopenPlayStates[std::size_t(index)]);
    });
    windows->addRow(formRow(QStringLiteral("When reopening a window"), reopenState));
    withoutLanes = toggle(QStringLiteral("Create new windows without default lanes"));
    connect(withoutLanes, &QCheckBox::toggled, this,
        [this](bool on) { settings.setCreateNewWindowsWithoutLanes(on); });
    windows->addRow(
        formRow(QStringLiteral("Create new windows without default lanes"), withoutLanes));

    SettingsGroup *lanes = addSection(QStringLiteral("Lanes"));
    // Built by hand rather than with formRow(), because the slider and the caption sit below the
    // title. The side margins of 12 keep it in line with the other rows.
    auto *history = new QWidget;
    auto *stack = new QVBoxLayout(history);
    stack->setContentsMargins(12, 8, 12, 10);
    stack->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(textLabel(QStringLiteral("Default lane history"), TextStyle::body, history));
    top->addStretch(1);
    historyLabel = textLabel(QString(), TextStyle::body, history);
    historyLabel->setObjectName(QStringLiteral("historyLimitLabel"));
    setTextColor(historyLabel, NamedColor::secondary);
    top->addWidget(historyLabel);
    stack->addLayout(top);
    historySlider = new QSlider(Qt::Horizontal, history);
    historySlider->setObjectName(QStringLiteral("Default lane history"));
    historySlider->setAccessibleName(QStringLiteral("Default lane history"));
    // One slider step per offered limit, however far apart the limits are in value.
    historySlider->setRange(0, HistoryLimitControl::lastPosition());
    historySlider->setSingleStep(1);
    // Qt's default page step is 10, which could jump over several options at one click or key
    // press.
    historySlider->setPageStep(1);
    historySlider->setTickPosition(QSlider::TicksBelow);
    historySlider->setTickInterval(1);
    connect(historySlider, &QSlider::valueChanged, this,
        [this](int position) { setHistoryIndex(double(position)); });
    stack->addWidget(historySlider);
    QLabel *caption
        = textLabel(QStringLiteral("Used when a lane is created."), TextStyle::caption, history);
    setTextColor(caption, NamedColor::secondary);
    stack->addWidget(caption);
    lanes->addRow(history);

    SettingsGroup *noise = addSection(QStringLiteral("Noise"));
    simulatorPrompt = toggle(QStringLiteral("Prompt if simulator disconnects"));
    connect(simulatorPrompt, &QCheckBox::toggled, this,
        [this](bool on) { settings.setPromptIfSimulatorDisconnects(on); });
    noise->addRow(formRow(QStringLiteral("Prompt if simulator disconnects"), simulatorPrompt));

    layout->addStretch(1);
    return pane;
}

QWidget *SettingsView::buildAboutPane()
{
    auto *pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("aboutPane"));
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    // Together with the stretch at the end, this centres the content vertically.
    layout->addStretch(1);

    auto *icon = new QLabel(pane);
    icon->setObjectName(QStringLiteral("applicationIcon"));
    // The same size that applicationIcon() draws, so the pixmap is neither cut nor padded.
    icon->setFixedSize(96, 96);
    icon->setPixmap(applicationIcon(icon->devicePixelRatioF()));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    QLabel *name
        = textLabel(QStringLiteral("Quillmere"), TextStyle::title, pane, FontWeight::semibold);
    layout->addWidget(name, 0, Qt::AlignHCenter);

    QLabel *version = textLabel(about.versionText(), TextStyle::body, pane);
    version->setObjectName(QStringLiteral("versionText"));
    // Lets the user select the version text and copy it.
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(version, NamedColor::secondary);
    layout->addWidget(version, 0, Qt::AlignHCenter);

    auto *updates = new SettingsLinkButton(QStringLiteral("Check for Updates…"), pane);
    updates->setObjectName(QStringLiteral("checkForUpdates"));
    updates->setFont(TextStyles::font(TextStyle::body));
    connect(updates, &QAbstractButton::clicked, this, [this] {
        // The link is shown even without a callback, and calling an empty std::function would
        // throw.
        if (checkForUpdates)
            checkForUpdates();
    });
    layout->addWidget(updates, 0, Qt::AlignHCenter);

    auto *credit = new QWidget(pane);
    credit->setObjectName(QStringLiteral("creditLine"));
    auto *line = new QHBoxLayout(credit);
    line->setContentsMargins(0, 8, 0, 0);
    line->setSpacing(4);
    // Adds one name to the credit line: a link when there is an address, otherwise the same words
    // as a plain label, so the sentence reads the same either way.
    auto addLink = [&](const QString &title, const std::optional<QUrl> &url) {
        if (!url) {
            line->addWidget(textLabel(title, TextStyle::body, credit));
            return;
        }
        auto *link = new SettingsLinkButton(title, credit);
        link->setFont(TextStyles::font(TextStyle::body));
        // Qt shows a tooltip that looks like markup as rich text; escaping keeps the address
        // literal.
        link->setToolTip(PlainText::toolTipEscaped(url->toString()));
        // The address is captured by copy, because the reference parameter points at a temporary
        // that is gone by the time of a click. Reading it without a check is fine here, since the
        // missing case has returned above.
        connect(link, &QAbstractButton::clicked, link, [url] { QDesktopServices::openUrl(*url); });
        line->addWidget(link);
    };
    addLink(QStringLiteral("Quillmere"), about.productLink());
    line->addWidget(textLabel(QStringLiteral("is built by"), TextStyle::body, credit));
    addLink(QStringLiteral("Brindlework Co"), about.makerLink());
    layout->addWidget(credit, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return pane;
}
