/*
 * Checks how an update feed is parsed, located and compared, and how FeedUpdater turns it into
 * offers, notices and reported choices. The feed's location is read from the defaults; the real
 * fetcher then loads it from a temporary file or a loopback server, while a scripted interface
 * answers in place of the user. There are two ways in: startAndSettle() runs the quiet check made
 * at start, and checkForUpdates() is the explicit request that must always end in something the
 * user sees. The scripted answer and the defaults have to be set before either is called.
 */
#include "shell/FeedUpdater.h"
#include "shell/UpdateFeed.h"
#include "shell/UpdateFeedFetcher.h"
#include "shell/UpdateUserInterface.h"

#include "support/FifoTrap.h"
#include "support/MemoryDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Stands in for the dialogs: it records each call and answers at once from answer and
// openSucceeds, so no test waits for a user.
struct ScriptedInterface final : UpdateUserInterface {
    struct Notice {
        QString text;
        QString detail;
    };
    std::vector<Notice> notices;
    std::vector<UpdateOffer> offers;
    std::vector<QUrl> opened;
    UpdateAnswer answer;
    bool openSucceeds = true;

    void showNotice(const QString &text, const QString &detail) override
    {
        notices.push_back({text, detail});
    }
    UpdateAnswer askAboutUpdate(const UpdateOffer &offer) override
    {
        offers.push_back(offer);
        return answer;
    }
    bool openDownload(const QUrl &url) override
    {
        opened.push_back(url);
        return openSucceeds;
    }
};

// Reads the automatic flag from the updater during the callback. That shows the flag is already
// updated by the time the delegate hears of the choice.
struct RecordingDelegate final : UpdaterDelegate {
    std::vector<std::pair<int, QString>> choices;
    std::vector<bool> automaticFlags;
    void updaterDidMakeChoice(Updater &updater, int choice, const QString &version) override
    {
        choices.emplace_back(choice, version);
        automaticFlags.push_back(updater.automaticallyDownloadsUpdates());
    }
};

// The updater is declared last and so destroyed first, before the defaults, fetcher, interface and
// delegate it was given.
struct FeedHarness {
    QTemporaryDir dir;
    MemoryDefaults defaults;
    StandardUpdateFeedFetcher fetcher;
    ScriptedInterface ui;
    RecordingDelegate delegate;
    std::unique_ptr<FeedUpdater> updater;

    explicit FeedHarness(const QByteArray &feed = QByteArray(), QString current = "1.0.0")
    {
        // A null array means that no feed is configured at all; an empty but non-null one would be
        // written as an empty feed file.
        if (!feed.isNull())
            writeFeed(feed);
        updater = std::make_unique<FeedUpdater>(defaults, current, &delegate, fetcher, ui);
    }
    QString feedPath() const { return dir.filePath(QStringLiteral("feed.json")); }
    // Writes the feed and points the defaults at it. The file is closed when the function returns,
    // so its content is on disk before a check reads it.
    void writeFeed(const QByteArray &feed)
    {
        QFile file(feedPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(feed);
        defaults.setString(FeedUpdater::feedKey, feedPath());
    }
    // The quiet check at start runs on the next turn of the event loop.
    void startAndSettle()
    {
        updater->start();
        QCoreApplication::processEvents();
    }
};

// Newer than the harness's default current version, 1.0.0, so a check with it leads to an offer.
const QByteArray newerFeed = R"({"version": "1.2.0", "url": "https://example.org/get"})";

TEST(UpdateFeed, ParsesOnlyAVersionAndAWebAddress)
{
    struct Case {
        const char *json;
        bool ok;
    };
    // The version must be a string of dotted numbers, with outer spaces allowed; the number 3 and
    // "1.2-beta" are refused. The address must be http or https and name a host. The javascript
    // row needs the j delimiter because its text contains a bracket followed by a quote, which
    // would end a plain raw string.
    const Case cases[] = {
        {R"({"version": "1.2.0", "url": "https://example.org/get"})", true},
        {R"({"version": " 2 ", "url": "http://example.org/"})", true},
        {R"([1, 2])", false},
        {R"(not json)", false},
        {R"({"url": "https://example.org/get"})", false},
        {R"({"version": "1.2-beta", "url": "https://example.org/get"})", false},
        {R"({"version": 3, "url": "https://example.org/get"})", false},
        {R"({"version": "1.2"})", false},
        {R"({"version": "1.2", "url": "file:///etc/passwd"})", false},
        {R"j({"version": "1.2", "url": "javascript:alert(1)"})j", false},
        {R"({"version": "1.2", "url": "https:///nohost"})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto parsed = parseUpdateFeed(QByteArray(c.json));
        EXPECT_EQ(parsed.has_value(), c.ok);
    }
    EXPECT_EQ(parseUpdateFeed(newerFeed)->version, QStringLiteral("1.2.0"));
}

TEST(UpdateFeed, LocationIsAWebAddressAFileUrlOrAnAbsolutePath)
{
    struct Case {
        const char *setting;
        const char *expected; // empty: no location
    };
    const Case cases[] = {
        {"", ""},
        {"   ", ""},
        {"/srv/feed.json", "file:///srv/feed.json"},
        {"  /srv/../srv/feed.json\n", "file:///srv/feed.json"},
        {"file:///srv/feed.json", "file:///srv/feed.json"},
        {"https://example.org/feed.json", "https://example.org/feed.json"},
        {"ftp://example.org/feed.json", ""},
        {"relative/feed.json", ""},
        {"https://", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        const auto location = updateFeedLocation(QString::fromUtf8(c.setting));
        EXPECT_EQ(location ? location->toString().toStdString() : std::string(), c.expected);
    }
}

TEST(UpdateFeed, NewerComparesDottedNumbers)
{
    EXPECT_TRUE(isNewerVersion("1.10", "1.9"));
    EXPECT_TRUE(isNewerVersion("2", "1.9.9"));
    EXPECT_FALSE(isNewerVersion("1.2.0", "1.2"));
    EXPECT_FALSE(isNewerVersion("1.1", "1.2"));
    EXPECT_FALSE(isNewerVersion("nightly", "1.2"));
    EXPECT_FALSE(isNewerVersion("1.3", "unknown"));
}

// The start stays silent without a feed; only the explicit request gets a notice. No offer was
// made, so the delegate hears nothing.
TEST(FeedUpdater, WithoutAFeedTheCheckSaysUpdatesComeWithThePackages)
{
    FeedHarness h;
    h.startAndSettle();
    EXPECT_TRUE(h.ui.notices.empty());
    h.updater->checkForUpdates();
    ASSERT_EQ(h.ui.notices.size(), 1u);
    EXPECT_EQ(h.ui.notices[0].text, FeedUpdater::noFeedText);
    EXPECT_TRUE(h.delegate.choices.empty());
}

TEST(FeedUpdater, EachAnswerToAnOfferIsReportedWithItsVersion)
{
    struct Case {
        UpdateChoice answer;
        bool openSucceeds;
        int reported;
        bool opened;
        bool skipStored;
    };
    // The reported numbers are 1 for install, 2 for put off and 0 for skip. In the second row the
    // user chose install but the download could not be opened, so 2 is reported and a notice is
    // shown.
    const Case cases[] = {
        {UpdateChoice::install, true, 1, true, false},
        // Nothing got installed: the offer is kept as put off.
        {UpdateChoice::install, false, 2, true, false},
        {UpdateChoice::dismiss, true, 2, false, false},
        {UpdateChoice::skip, true, 0, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.answer));
        FeedHarness h(newerFeed);
        h.ui.answer = {c.answer, false};
        h.ui.openSucceeds = c.openSucceeds;
        h.updater->checkForUpdates();
        // A feed in a file is read within checkForUpdates(), so the result is there without
        // turning the event loop.
        ASSERT_EQ(h.ui.offers.size(), 1u);
        EXPECT_EQ(h.ui.offers[0].version, QStringLiteral("1.2.0"));
        EXPECT_EQ(h.ui.offers[0].currentVersion, QStringLiteral("1.0.0"));
        ASSERT_EQ(h.delegate.choices.size(), 1u);
        EXPECT_EQ(h.delegate.choices[0], std::pair(c.reported, QStringLiteral("1.2.0")));
        // Counts attempts: the interface records the address even when it then reports failure.
        EXPECT_EQ(h.ui.opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            EXPECT_EQ(h.ui.opened[0], QUrl(QStringLiteral("https://example.org/get")));
        }
        EXPECT_EQ(h.ui.notices.size(), c.opened && !c.openSucceeds ? 1u : 0u);
        // Only skip is remembered by version. A dismissed offer must be free to come back.
        EXPECT_EQ(h.defaults.string(FeedUpdater::skippedVersionKey).has_value(), c.skipStored);
    }
}

TEST(FeedUpdater, AutomaticDownloadChoiceIsKeptAndReported)
{
    FeedHarness h(newerFeed);
    EXPECT_FALSE(h.updater->automaticallyDownloadsUpdates());
    h.ui.answer = {UpdateChoice::dismiss, true};
    h.updater->checkForUpdates();
    EXPECT_TRUE(h.updater->automaticallyDownloadsUpdates());
    EXPECT_TRUE(h.defaults.boolean(FeedUpdater::automaticDownloadsKey));
    ASSERT_EQ(h.delegate.automaticFlags.size(), 1u);
    EXPECT_TRUE(h.delegate.automaticFlags[0]);

    // A new updater reads the flag back, and at start fetches a newer version without asking.
    FeedHarness next(newerFeed);
    next.defaults.setBoolean(FeedUpdater::automaticDownloadsKey, true);
    // The harness built its updater before the flag was set, so a second one is made to show that
    // the flag is read from the defaults.
    next.updater = std::make_unique<FeedUpdater>(
        next.defaults, "1.0.0", &next.delegate, next.fetcher, next.ui);
    next.startAndSettle();
    EXPECT_TRUE(next.ui.offers.empty());
    EXPECT_EQ(next.ui.opened.size(), 1u);
    ASSERT_EQ(next.delegate.choices.size(), 1u);
    // The automatic path reports install as well, although nobody was asked.
    EXPECT_EQ(next.delegate.choices[0].first, 1);
}

TEST(FeedUpdater, QuietStartSpeaksOnlyOfANewerVersionNotSkipped)
{
    {
        // The feed's 1.2.0 equals the running 1.2: silent at start, but an explicit check says
        // that the program is up to date.
        FeedHarness h(newerFeed, "1.2");
        h.startAndSettle();
        EXPECT_TRUE(h.ui.offers.empty());
        EXPECT_TRUE(h.ui.notices.empty());
        h.updater->checkForUpdates();
        ASSERT_EQ(h.ui.notices.size(), 1u);
        EXPECT_EQ(h.ui.notices[0].text, FeedUpdater::upToDateText("1.2"));
    }
    {
        FeedHarness h(newerFeed);
        // The skipped version is the one in the feed, so the start does not mention it.
        h.defaults.setString(FeedUpdater::skippedVersionKey, "1.2.0");
        h.startAndSettle();
        EXPECT_TRUE(h.ui.offers.empty());
        // Asking explicitly offers a skipped version again.
        h.updater->checkForUpdates();
        EXPECT_EQ(h.ui.offers.size(), 1u);
    }
    {
        // Skipping covers just the version skipped: 1.3 is newer than the stored 1.2.0 and is
        // offered at start.
        FeedHarness h(R"({"version": "1.3", "url": "https://example.org/get"})");
        h.defaults.setString(FeedUpdater::skippedVersionKey, "1.2.0");
        h.startAndSettle();
        EXPECT_EQ(h.ui.offers.size(), 1u);
    }
    {
        // A feed that cannot be read is kept quiet at start; the next test shows the same feed
        // reported on request.
        FeedHarness h("{ broken");
        h.startAndSettle();
        EXPECT_TRUE(h.ui.notices.empty());
    }
}

// Each failure must end in one notice with the same text and a reason in the detail, and never in
// an offer.
TEST(FeedUpdater, FailedChecksTellTheUserWhy)
{
    // Ten bytes over the limit the fetcher accepts.
    const QByteArray oversized(StandardUpdateFeedFetcher::maximumFeedSize + 10, ' ');
    for (const QByteArray &feed : {QByteArray("{ broken"), oversized,
             QByteArray(R"({"version": "9", "url": "file:///bin/sh"})")}) {
        FeedHarness h(feed);
        h.updater->checkForUpdates();
        ASSERT_EQ(h.ui.notices.size(), 1u);
        EXPECT_EQ(h.ui.notices[0].text, FeedUpdater::failedText);
        EXPECT_FALSE(h.ui.notices[0].detail.isEmpty());
        EXPECT_TRUE(h.ui.offers.empty());
    }
    // Built without a feed, so the key can be pointed at a file that was never written.
    FeedHarness missing;
    missing.defaults.setString(FeedUpdater::feedKey, missing.dir.filePath("absent.json"));
    missing.updater->checkForUpdates();
    ASSERT_EQ(missing.ui.notices.size(), 1u);
    EXPECT_EQ(missing.ui.notices[0].text, FeedUpdater::failedText);
}

// The check runs on the main thread: a feed path that names no regular file must not make it
// wait (a FIFO waits for a writer, a device may never end).
TEST(FeedUpdater, AFeedPathThatIsNoRegularFileFailsAtOnce)
{
    // Lends only its temporary directory. No feed is written there, which leaves the path free for
    // the FIFO.
    FeedHarness fifoFeed;
    FifoTrap fifo(fifoFeed.feedPath());
    ASSERT_TRUE(fifo.made());
    for (const QString &path : {fifoFeed.feedPath(), QStringLiteral("/dev/zero")}) {
        FeedHarness h;
        h.defaults.setString(FeedUpdater::feedKey, path);
        h.updater->checkForUpdates();
        ASSERT_EQ(h.ui.notices.size(), 1u) << path.toStdString();
        EXPECT_EQ(h.ui.notices[0].text, FeedUpdater::failedText);
        EXPECT_TRUE(h.ui.notices[0].detail.contains(QStringLiteral("not a regular file")))
            << h.ui.notices[0].detail.toStdString();
    }
    // Checked after the loop, with the trap still alive, so it covers both checks.
    EXPECT_FALSE(fifo.sprung()) << "the check waited on the FIFO";
}

// A one-shot web server on the loopback interface that answers every request with `body`.
struct LoopbackFeedServer {
    QTcpServer server;
    QByteArray body;
    explicit LoopbackFeedServer(QByteArray body)
        : body(std::move(body))
    {
        // No port is given, so the system picks a free one and url() reads it back. Parallel test
        // runs therefore do not collide.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // The member is written as this->body because the constructor parameter of the
                // same name hides it and has been moved from.
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                              "Connection: close\r\nContent-Length: "
                    + QByteArray::number(this->body.size()) + "\r\n\r\n" + this->body);
                // Closes only after the pending bytes have been written, so the response is not
                // cut short.
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/feed.json").arg(server.serverPort());
    }
};

// Over HTTP the answer arrives through the event loop, which also drives the server in this same
// thread, so the test has to wait instead of checking at once.
TEST(FeedUpdater, ReadsAFeedOverHttp)
{
    LoopbackFeedServer server(newerFeed);
    ASSERT_TRUE(server.server.isListening());
    FeedHarness h;
    h.defaults.setString(FeedUpdater::feedKey, server.url());
    h.ui.answer = {UpdateChoice::dismiss, false};
    h.updater->checkForUpdates();
    // A notice ends the wait too, so a failed fetch shows up at the next check instead of using up
    // the ten seconds.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !h.ui.offers.empty() || !h.ui.notices.empty(); }, 10000));
    ASSERT_EQ(h.ui.offers.size(), 1u);
    EXPECT_EQ(h.ui.offers[0].version, QStringLiteral("1.2.0"));

    // A second request while the first is still under way makes no second offer.
    h.updater->checkForUpdates();
    // The first offer is settled by now, so these two calls may add just one more: 1 + 1 = 2.
    h.updater->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.ui.offers.size() >= 2; }, 10000));
    // Gives a wrongly made third offer a chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.ui.offers.size(), 2u);
}

} // namespace
