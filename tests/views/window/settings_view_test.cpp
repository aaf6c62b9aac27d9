/*
 * Checks the settings view and the value helpers behind it against a real defaults file and
 * coordinator. The fixture builds a view over the harness's settings; tests then work the widgets
 * and read the file back, or change the settings and look at the widgets, so both directions are
 * covered. Widgets are found by object name, which makes those names part of what the tests fix.
 * Expected number labels depend on the process-wide default locale, so the tests that read them
 * use a fixture that sets it and puts it back.
 */
#include "views/window/SettingsView.h"

#include "AppInfo.h"
#include "storage/AppSettings.h"
#include "storage/UserDefaults.h"
#include "support/CapturedLinks.h"
#include "support/CoordinatorHarness.h"
#include "views/grid/LogRowStyleSource.h"
#include "views/style/Icons.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// The view over the harness's settings and coordinator, with a count of update checks.
struct SettingsFixture {
    CoordinatorHarness harness;
    int updateChecks = 0;

    AppSettings &settings() { return harness.settings; }
    AppCoordinator &coordinator() { return *harness.coordinator; }

    // The update callback captures this, so the fixture must outlive the view. Tests declare the
    // fixture first, and the view is then destroyed before it.
    std::unique_ptr<SettingsView> make(SettingsAboutInfo about = SettingsAboutInfo::fromBuild())
    {
        return std::make_unique<SettingsView>(
            settings(), coordinator(), [this] { ++updateChecks; }, std::move(about));
    }
    // What the defaults file holds now, read by a fresh reader.
    std::optional<DefaultsValue> stored(const QString &key)
    {
        // Reading through a new UserDefaults on the same path shows what reached the file; a value
        // held only in the harness's memory would not pass.
        return UserDefaults(harness.defaults.filePath()).object(key);
    }
};

template <typename T> T *control(QWidget &view, const QString &name)
{
    // The search goes through all descendants. A miss records a failure but still returns null,
    // because a fatal assertion cannot be used in a function that returns a value; callers assert
    // on the pointer before using it.
    T *found = view.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

QStringList labelTexts(const QWidget &widget)
{
    QStringList texts;
    // The texts come in child order, so a comparison with a whole list also checks the order in
    // which the labels were added.
    for (const QLabel *label : widget.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

class SettingsInEnglish : public ::testing::Test {
protected:
    // Group separators come from the default locale: 1000 reads "1,000" here but would read
    // differently on a machine set to another region.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(previous); }

private:
    // A default-constructed QLocale takes the default locale in force at that moment. The member
    // is built before SetUp runs, so it holds the old default for TearDown to restore.
    QLocale previous;
};

TEST(SettingsSections, RawValuesTitlesAndSymbols)
{
    struct Case {
        SettingsSection section;
        const char *raw;
        const char *title;
        const char *symbol;
    };
    const Case cases[] = {
        {.section = SettingsSection::appearance,
            .raw = "appearance",
            .title = "Appearance",
            .symbol = "paintbrush"},
        {.section = SettingsSection::behaviour,
            .raw = "behaviour",
            .title = "Behaviour",
            .symbol = "macwindow"},
        {.section = SettingsSection::about,
            .raw = "about",
            .title = "About",
            .symbol = "info.circle"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SettingsSections::rawValue(c.section), c.raw);
        EXPECT_EQ(SettingsSections::fromRawValue(QString::fromLatin1(c.raw)), c.section);
        EXPECT_EQ(SettingsSections::title(c.section), c.title);
        EXPECT_STREQ(SettingsSections::symbol(c.section), c.symbol);
        // The symbol is only a name, so this makes sure the icon table has an entry for it.
        EXPECT_NE(Icons::entry(c.symbol), nullptr) << c.symbol;
    }
    // Matching is exact: a capital letter, another spelling, an empty text or a leading space
    // gives no section rather than a fallback.
    for (const char *other : {"Appearance", "behavior", "", " about"})
        EXPECT_EQ(SettingsSections::fromRawValue(QString::fromLatin1(other)), std::nullopt)
            << other;
}

TEST(HistoryLimitControl, SliderPositionsRoundHalvesAwayFromZeroAndClamp)
{
    EXPECT_EQ(HistoryLimitControl::lastPosition(), 10);
    struct Case {
        double position;
        qint64 stored;
    };
    // Position 0 stands for 10 and position n from 1 to 10 for n times 1000. So 2.5 rounds to 3
    // and gives 3000, where rounding halves to even would give 2000; -0.5 rounds to -1 and is
    // clamped to 0, giving 10. NaN needs its own care, since it compares false with both bounds
    // and a plain clamp would let it through.
    const Case cases[] = {
        {.position = -0.5, .stored = 10},
        {.position = -7, .stored = 10},
        {.position = 0, .stored = 10},
        {.position = 0.49, .stored = 10},
        {.position = 0.5, .stored = 1000},
        {.position = 1.4, .stored = 1000},
        {.position = 2.5, .stored = 3000},
        {.position = 9.5, .stored = 10000},
        {.position = 10, .stored = 10000},
        {.position = 10.7, .stored = 10000},
        {.position = std::numeric_limits<double>::quiet_NaN(), .stored = 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HistoryLimitControl::limitAt(c.position), c.stored) << c.position;
}

TEST_F(SettingsInEnglish, HistoryLimitLabelShowsTheSlidersOption)
{
    struct Case {
        qint64 stored;
        int position;
        const char *label;
    };
    // The label is made from the option, not from the stored number. 1500 lies 500 from both 1000
    // and 2000, and the tie goes to the lower option, position 1; -5 and 250000 end at the first
    // and last options.
    const Case cases[] = {
        {.stored = 10, .position = 0, .label = "10 logs"},
        {.stored = 1000, .position = 1, .label = "1,000 logs"},
        {.stored = 7000, .position = 7, .label = "7,000 logs"},
        {.stored = 10000, .position = 10, .label = "10,000 logs"},
        // Values no option equals show the nearest option, as the slider stands.
        {.stored = 1500, .position = 1, .label = "1,000 logs"},
        {.stored = -5, .position = 0, .label = "10 logs"},
        {.stored = 250000, .position = 10, .label = "10,000 logs"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HistoryLimitControl::position(c.stored), c.position) << c.stored;
        EXPECT_EQ(HistoryLimitControl::label(c.stored), c.label) << c.stored;
    }
    // A locale passed in wins over the default: German groups with a dot, while the word "logs"
    // stays as it is.
    EXPECT_EQ(HistoryLimitControl::label(1000, QLocale(QLocale::German)), "1.000 logs");
}

TEST(SettingsAboutInfo, VersionTextAndLinks)
{
    struct Case {
        std::optional<QString> version;
        std::optional<QString> build;
        const char *text;
    };
    const Case cases[] = {
        {.version = "1.4.2", .build = "87", .text = "Version 1.4.2 (87)"},
        {.version = std::nullopt, .build = "87", .text = "Version ? (87)"},
        {.version = "1.4.2", .build = std::nullopt, .text = "Version 1.4.2 (?)"},
        {.version = std::nullopt, .build = std::nullopt, .text = "Version ? (?)"},
    };
    // The fields are filled in order: version, build, website origin, maker address. A missing
    // version or build becomes a question mark on its own, without affecting the other.
    for (const Case &c : cases)
        EXPECT_EQ((SettingsAboutInfo{c.version, c.build, {}, {}}.versionText()), c.text);

    const SettingsAboutInfo built = SettingsAboutInfo::fromBuild();
    EXPECT_EQ(built.shortVersion, QString::fromUtf8(AppInfo::shortVersion));
    ASSERT_TRUE(built.productLink());
    // The origin is trimmed before the slash is added; otherwise white space at the end of the
    // text would land inside the address.
    EXPECT_EQ(*built.productLink(),
        QUrl(QString::fromUtf8(AppInfo::websiteOrigin).trimmed() + QLatin1Char('/')));
    ASSERT_TRUE(built.makerLink());

    // No origin, a text that is not an address, and an ftp address all give no link, so the caller
    // must test the optional before using it.
    EXPECT_EQ((SettingsAboutInfo{{}, {}, std::nullopt, {}}.productLink()), std::nullopt);
    EXPECT_EQ((SettingsAboutInfo{{}, {}, QStringLiteral("not a web address"), {}}.productLink()),
        std::nullopt);
    EXPECT_EQ((SettingsAboutInfo{{}, {}, {}, QStringLiteral("ftp://example.org")}.makerLink()),
        std::nullopt);
}

TEST(SettingsView, SectionsSwitchTheTitleAndThePane)
{
    SettingsFixture f;
    auto view = f.make();
    EXPECT_EQ(view->size(), SettingsView::contentSize);
    EXPECT_EQ(view->section(), SettingsSection::appearance);
    auto *title = control<QLabel>(*view, QStringLiteral("sectionTitle"));
    auto *panes = view->findChild<QStackedWidget *>();
    auto *sidebar = control<QListWidget>(*view, QStringLiteral("settingsSidebar"));
    ASSERT_TRUE(title && panes && sidebar);
    EXPECT_EQ(sidebar->width(), SettingsView::sidebarWidth);
    EXPECT_EQ(sidebar->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(title->text(), "Appearance");
    // Plain text keeps QLabel from guessing at rich text in the title.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(panes->currentWidget()->objectName(), "appearancePane");

    // Choosing a row must move the section, title and pane together. The setSection call further
    // down checks the opposite way, where the sidebar has to follow; its rows run appearance 0,
    // behaviour 1, about 2.
    sidebar->setCurrentRow(1);
    EXPECT_EQ(view->section(), SettingsSection::behaviour);
    EXPECT_EQ(title->text(), "Behaviour");
    EXPECT_EQ(panes->currentWidget()->objectName(), "behaviourPane");

    view->setSection(SettingsSection::about);
    EXPECT_EQ(sidebar->currentRow(), 2);
    EXPECT_EQ(title->text(), "About");
    EXPECT_EQ(panes->currentWidget()->objectName(), "aboutPane");
}

TEST(SettingsView, BehaviourHeadersKeepTheirLetterCase)
{
    SettingsFixture f;
    auto view = f.make();
    QStringList headers;
    for (const QLabel *label : view->findChildren<QLabel *>(QStringLiteral("sectionHeader")))
        headers << label->text();
    // The comparison covers order as well as letter case, so moving a group in the pane also
    // changes this list.
    EXPECT_EQ(headers, (QStringList{"Windows", "Lanes", "Noise"}));
    EXPECT_TRUE(labelTexts(*view).contains("Used when a lane is created."));
}

// Each control stores its setting at once, and shows a setting changed elsewhere.
TEST(SettingsView, EveryControlWritesItsSettingAndFollowsIt)
{
    // Each row works in two steps: use operates the widget and stored is what the file must then
    // hold; changeElsewhere sets a different value through AppSettings and shows tells whether the
    // widget took it. The second value has to differ from the first, or shows would pass on what
    // use left behind. For text size, use stores "small", then the setting becomes large and the
    // box must read "Large".
    struct Case {
        const char *control;
        QString key;
        std::function<void(QWidget &)> use;
        DefaultsValue stored;
        std::function<void(AppSettings &)> changeElsewhere;
        std::function<bool(QWidget &)> shows;
    };
    // The table's lambdas capture box and check by reference, so both must be declared before it
    // and live as long. They look up by object name, and the names in the table must match the
    // view's exactly.
    auto box = [](QWidget &v, const char *name) {
        return v.findChild<QComboBox *>(QString::fromLatin1(name));
    };
    auto check = [](QWidget &v, const char *name) {
        return v.findChild<QCheckBox *>(QString::fromLatin1(name));
    };
    const Case cases[] = {
        {.control = "Log text size",
            .key = SettingsKeys::logTextSize,
            .use = [&](QWidget &v) { box(v, "Log text size")->setCurrentIndex(0); },
            .stored = QStringLiteral("small"),
            .changeElsewhere = [](AppSettings &s) { s.setLogTextSize(LogTextSize::large); },
            .shows = [&](QWidget &v) { return box(v, "Log text size")->currentText() == "Large"; }},
        {.control = "Show log filepath",
            .key = SettingsKeys::showLogFilepath,
            .use = [&](QWidget &v) { check(v, "Show log filepath")->click(); },
            .stored = false,
            .changeElsewhere = [](AppSettings &s) { s.setShowLogFilepath(true); },
            .shows = [&](QWidget &v) { return check(v, "Show log filepath")->isChecked(); }},
        {.control = "Show tips in status bar",
            .key = SettingsKeys::statusFooterTipsEnabled,
            .use = [&](QWidget &v) { check(v, "Show tips in status bar")->click(); },
            .stored = false,
            .changeElsewhere = [](AppSettings &s) { s.setStatusFooterTipsEnabled(true); },
            .shows = [&](QWidget &v) { return check(v, "Show tips in status bar")->isChecked(); }},
        {.control = "When reopening a window",
            .key = SettingsKeys::windowReopenPlayState,
            .use = [&](QWidget &v) { box(v, "When reopening a window")->setCurrentIndex(1); },
            .stored = QStringLiteral("pauseAll"),
            .changeElsewhere
            = [](AppSettings &s) { s.setWindowReopenPlayState(WindowReopenPlayState::playAll); },
            .shows =
                [&](QWidget &v) {
                    return box(v, "When reopening a window")->currentText() == "Start all lanes";
                }},
        {.control = "Create new windows without default lanes",
            .key = SettingsKeys::createNewWindowsWithoutLanes,
            .use
            = [&](QWidget &v) { check(v, "Create new windows without default lanes")->click(); },
            .stored = true,
            .changeElsewhere = [](AppSettings &s) { s.setCreateNewWindowsWithoutLanes(false); },
            .shows =
                [&](QWidget &v) {
                    // This box starts unchecked, unlike the other check boxes in the table: the
                    // click stores true, the outside change sets false, and the widget must end
                    // unchecked.
                    return !check(v, "Create new windows without default lanes")->isChecked();
                }},
        {.control = "Default lane history",
            .key = SettingsKeys::defaultLaneHistoryLimit,
            .use =
                [](QWidget &v) {
                    // Position 4 must be stored as the limit 4000, not as 4; in the other
                    // direction a limit of 9000 must put the slider at 9.
                    v.findChild<QSlider *>(QStringLiteral("Default lane history"))->setValue(4);
                },
            .stored = qint64(4000),
            .changeElsewhere = [](AppSettings &s) { s.setDefaultLaneHistoryLimit(9000); },
            .shows =
                [](QWidget &v) {
                    return v.findChild<QSlider *>(QStringLiteral("Default lane history"))->value()
                        == 9;
                }},
        {.control = "Prompt if simulator disconnects",
            .key = SettingsKeys::promptIfSimulatorDisconnects,
            .use = [&](QWidget &v) { check(v, "Prompt if simulator disconnects")->click(); },
            .stored = false,
            .changeElsewhere = [](AppSettings &s) { s.setPromptIfSimulatorDisconnects(true); },
            .shows
            = [&](QWidget &v) { return check(v, "Prompt if simulator disconnects")->isChecked(); }},
    };
    for (const Case &c : cases) {
        // A new fixture for each row starts from the default settings. The check boxes need this,
        // because click toggles and the stored result depends on the state before it.
        SettingsFixture f;
        auto view = f.make();
        c.use(*view);
        EXPECT_EQ(f.stored(c.key), c.stored) << c.control;
        c.changeElsewhere(f.settings());
        EXPECT_TRUE(c.shows(*view)) << c.control;
    }
}

TEST(SettingsView, TextSizeRaisesTheTypographyRevisionOncePerChange)
{
    SettingsFixture f;
    // The spy is connected before the view is built, so a signal raised while building or showing
    // the view would be counted too.
    QSignalSpy raised(&f.coordinator(), &AppCoordinator::logCellTypographyRevisionChanged);
    // The rows of every open window take their fonts from this style.
    LogRowStyleSource &rows = LogRowStyleSource::of(f.coordinator(), f.settings());
    // The size is copied as a number now, so the later comparison is with the old style even
    // though the same source hands out the new one.
    const double mediumSize = rows.style()->messageFont.pointSizeF();
    auto view = f.make();
    view->show();
    EXPECT_EQ(raised.count(), 0) << "showing the pane changes nothing";
    auto *size = control<QComboBox>(*view, QStringLiteral("Log text size"));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->currentText(), "Medium");

    // Index 2 is large and index 0, used below, is small. One choice must set the setting, write
    // the file and raise the revision exactly once.
    size->setCurrentIndex(2);
    EXPECT_EQ(f.settings().logTextSize(), LogTextSize::large);
    EXPECT_EQ(f.stored(SettingsKeys::logTextSize), DefaultsValue(QStringLiteral("large")));
    EXPECT_EQ(raised.count(), 1);
    EXPECT_EQ(f.coordinator().logCellTypographyRevision(), 1);
    EXPECT_GT(rows.style()->messageFont.pointSizeF(), mediumSize) << "the rows measure anew";

    // Setting the same size must not raise the revision, since a raise makes the rows measure
    // again for no gain.
    f.settings().setLogTextSize(LogTextSize::large); // the size it has
    EXPECT_EQ(raised.count(), 1);
    size->setCurrentIndex(0);
    EXPECT_EQ(raised.count(), 2);
    EXPECT_EQ(f.coordinator().logCellTypographyRevision(), 2);
}

TEST_F(SettingsInEnglish, OpeningWritesNothingAndTheSliderShowsTheNearestOption)
{
    SettingsFixture f;
    ASSERT_TRUE(
        f.harness.defaults.set(SettingsKeys::defaultLaneHistoryLimit, qint64(1500)).has_value());
    // This AppSettings is built after the 1500 was written, so it starts from a value that matches
    // no slider option.
    AppSettings settings(f.harness.defaults);
    QFile file(f.harness.defaults.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the bytes of the whole file catches a write to any key, not just to the history
    // limit.
    const QByteArray before = file.readAll();
    file.close();

    // An empty callback is enough here, because nothing in this test clicks the update button.
    SettingsView view(settings, f.coordinator(), {});
    view.show();
    // Visiting all the sections catches a pane that would write a setting when it is first shown.
    for (SettingsSection section : SettingsSections::all)
        view.setSection(section);
    auto *slider = control<QSlider>(view, QStringLiteral("Default lane history"));
    auto *label = control<QLabel>(view, QStringLiteral("historyLimitLabel"));
    ASSERT_TRUE(slider && label);
    // 1500 shows as position 1, which stands for 1000. If placing the slider counted as a user's
    // change, 1000 would replace 1500 in the file and the byte comparison below would fail.
    EXPECT_EQ(slider->value(), 1);
    EXPECT_EQ(label->text(), "1,000 logs");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(SettingsInEnglish, SliderEndsAndAStoredValueOutsideTheOptions)
{
    SettingsFixture f;
    auto view = f.make();
    auto *slider = control<QSlider>(*view, QStringLiteral("Default lane history"));
    auto *label = control<QLabel>(*view, QStringLiteral("historyLimitLabel"));
    ASSERT_TRUE(slider && label);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 10);
    EXPECT_EQ(slider->singleStep(), 1);
    // The page step equals the single step, so clicking the groove or pressing Page Up moves one
    // option, not several.
    EXPECT_EQ(slider->pageStep(), 1);

    slider->setValue(0);
    EXPECT_EQ(f.stored(SettingsKeys::defaultLaneHistoryLimit), DefaultsValue(qint64(10)));
    EXPECT_EQ(label->text(), "10 logs");
    slider->setValue(10);
    EXPECT_EQ(f.stored(SettingsKeys::defaultLaneHistoryLimit), DefaultsValue(qint64(10000)));
    EXPECT_EQ(label->text(), "10,000 logs");

    // A value no option equals shows as the nearest option and stays stored as it is until the
    // user moves the slider.
    f.settings().setDefaultLaneHistoryLimit(-5);
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(label->text(), "10 logs");
    EXPECT_EQ(f.stored(SettingsKeys::defaultLaneHistoryLimit), DefaultsValue(qint64(-5)));
    // A real key press takes the user's path: one single step from 0 to 1, which stores 1000 over
    // the -5.
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(f.stored(SettingsKeys::defaultLaneHistoryLimit), DefaultsValue(qint64(1000)));
    EXPECT_EQ(label->text(), "1,000 logs");
}

TEST(SettingsView, AboutPaneShowsTheBuildAndOpensItsLinks)
{
    SettingsFixture f;
    // Declared before the clicks, so the addresses they open are collected in its list for the
    // comparison at the end.
    CapturedLinks links;
    auto view = f.make();
    view->setSection(SettingsSection::about);
    view->show();
    const SettingsAboutInfo built = SettingsAboutInfo::fromBuild();
    auto *version = control<QLabel>(*view, QStringLiteral("versionText"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->text(), built.versionText());
    // The flags are a bit mask, so only the mouse selection bit is tested and others may be set
    // beside it.
    EXPECT_TRUE(version->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(labelTexts(*view).contains("is built by"));
    auto *icon = control<QLabel>(*view, QStringLiteral("applicationIcon"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(96, 96));
    EXPECT_FALSE(icon->pixmap().isNull());

    auto *updates = control<QAbstractButton>(*view, QStringLiteral("checkForUpdates"));
    ASSERT_TRUE(updates);
    EXPECT_EQ(updates->text(), "Check for Updates…");
    updates->click();
    // The click must reach the callback handed over in make, and run it once.
    EXPECT_EQ(f.updateChecks, 1);

    QWidget *credit = control<QWidget>(*view, QStringLiteral("creditLine"));
    ASSERT_TRUE(credit);
    // The links are clicked in child order and the expected list is ordered too: the product's
    // site first, then the maker's. A further button inside the credit line would add an address
    // and fail the comparison.
    for (QAbstractButton *link : credit->findChildren<QAbstractButton *>())
        link->click();
    EXPECT_EQ(links.opened,
        (QList<QUrl>{QUrl(QString::fromUtf8(AppInfo::websiteOrigin).trimmed() + QLatin1Char('/')),
            QUrl(QString::fromUtf8(AppInfo::makerAddress).trimmed())}));
}

// The pane renders without an origin (the build refuses a blank one): the product's name is
// then plain text and nothing stops the program.
TEST(SettingsView, AboutPaneWithoutAnOriginShowsTheNameWithoutALink)
{
    SettingsFixture f;
    CapturedLinks links;
    // Version, build and origin are absent and the maker's address is left empty, so neither name
    // in the credit line has anything to link to.
    auto view = f.make({std::nullopt, std::nullopt, std::nullopt, {}});
    view->setSection(SettingsSection::about);
    view->show();
    auto *version = control<QLabel>(*view, QStringLiteral("versionText"));
    ASSERT_TRUE(version);
    // Missing build facts still give a full line, with a question mark in each place.
    EXPECT_EQ(version->text(), "Version ? (?)");
    QWidget *credit = control<QWidget>(*view, QStringLiteral("creditLine"));
    ASSERT_TRUE(credit);
    EXPECT_TRUE(credit->findChildren<QAbstractButton *>().isEmpty());
    // In the linked form the two names are buttons and only "is built by" is sought among the
    // labels. Without addresses the names must become labels themselves, in reading order, so the
    // sentence stays whole.
    EXPECT_EQ(labelTexts(*credit), (QStringList{"Quillmere", "is built by", "Brindlework Co"}));
    EXPECT_TRUE(links.opened.isEmpty());
}

} // namespace
