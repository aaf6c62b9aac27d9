#include "views/window/WindowView.h"

#include "storage/WindowState.h"

#include <QLabel>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(WindowView, EveryCloseActionAsksTheRegistryToCloseAndNamesShowAsTyped)
{
    const QUuid id = QUuid::createUuid();
    std::vector<QUuid> closes;
    WindowView view(id, {{}, [&](const QUuid &closing) { closes.push_back(closing); }});
    view.closeWindow();
    view.cancelSetup();
    view.closeAfterDeviceDisconnect();
    EXPECT_EQ(closes, (std::vector<QUuid>{id, id, id}));

    view.setSummary({QStringLiteral("Rock & <b>Roll</b>"), QStringLiteral("Live journal"), {}});
    const QList<QLabel *> labels = view.findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Rock & <b>Roll</b>")))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Source: Live journal")));

    WindowView detached(id, {});
    detached.closeWindow(); // the registry is gone: nothing happens
}

TEST(WindowView, SummaryNamesTheSourceAndAFilterThatNarrows)
{
    struct Case {
        const char *what;
        SessionLogSource source;
        std::optional<QString> archive;
        std::optional<QString> deviceID;
        std::optional<QString> deviceName;
        QString predicate;
        WindowViewSummary expected;
    };
    const Case cases[] = {
        {"journal, everything", SessionLogSource::host, {}, {}, {}, "TRUEPREDICATE",
            {"W", "This machine's journal", ""}},
        {"archive", SessionLogSource::logArchive, "/tmp/a.logarchive", {}, {}, "level == 3",
            {"W", "Archive /tmp/a.logarchive", "level == 3"}},
        {"archive not chosen yet", SessionLogSource::logArchive, {}, {}, {}, "TRUEPREDICATE",
            {"W", "", ""}},
        {"device by name", SessionLogSource::simulatorStub, {}, "ID-1", "Phone", "FALSEPREDICATE",
            {"W", "Device Phone", ""}},
        {"device by ID", SessionLogSource::simulatorStub, {}, "ID-1", {}, "TRUEPREDICATE",
            {"W", "Device ID-1", ""}},
    };
    for (const Case &c : cases) {
        WindowState document;
        document.name = QStringLiteral("W");
        document.logSource = c.source;
        document.logArchivePath = c.archive;
        document.simulatorDeviceID = c.deviceID;
        document.simulatorDeviceName = c.deviceName;
        document.basePredicate = c.predicate;
        const WindowViewSummary summary = summaryOf(document);
        EXPECT_EQ(summary.source, c.expected.source) << c.what;
        EXPECT_EQ(summary.baseFilter, c.expected.baseFilter) << c.what;
        EXPECT_EQ(summary.name, c.expected.name) << c.what;
    }
}

} // namespace
