/*
 * Runs window document storage through its saving, listing, naming and clean-up rules. The
 * StoreQueries tests reach a store through the shared protocol and run twice, on files and in
 * memory, with a constant clock so that stamps can be compared. WindowStateStoreFiles then works
 * on the folder itself: the written format, damaged or oversized files, failed writes and the
 * choice of the default folder. The helpers at the top build documents with predictable IDs and
 * dates, which the order checks depend on. The last test covers the failures that the in-memory
 * store can be told to return.
 */
#include "storage/WindowStateStore.h"

#include "support/FifoTrap.h"
#include "support/InMemoryWindowStateStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono;

// Later than the dates that day gives, so a stamp made by save cannot be mistaken for a document's
// own date.
const IsoDate::TimePoint saveTime{sys_days{2026y / 12 / 18} + 12h};

IsoDate::TimePoint day(int d)
{
    // The month is November, so d runs from 1 to 30.
    return IsoDate::TimePoint{sys_days{2026y / 11 / d}};
}

// IDs whose text sorts in the order they are made, so listing order is known.
QUuid orderedID(int n)
{
    // Eight zero-padded digits keep text order equal to number order: 2 gives 00000002 and 13
    // gives 00000013, where a plain 13 would sort before 2.
    return QUuid::fromString(
        QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 10, QChar('0')));
}

WindowState document(int n, const QString &name, bool saved = false, bool openAtQuit = true,
    IsoDate::TimePoint lastOpened = day(1))
{
    WindowState s;
    s.id = orderedID(n);
    s.createdAt = s.updatedAt = day(1);
    s.lastOpenedAt = lastOpened;
    s.name = name;
    s.isSavedLayout = saved;
    s.wasOpenAtQuit = openAtQuit;
    // Decoding derives basePredicate from the base filter, so it is set the same way here;
    // otherwise a document read back could differ from the one saved.
    s.syncBasePredicate();
    return s;
}

QStringList namesOf(const QList<WindowState> &documents)
{
    QStringList names;
    for (const WindowState &d : documents)
        names << d.name;
    return names;
}

// Every query runs against the file store and against the in-memory one, which must agree.
class StoreQueries : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The parameter is true for the file store. Both stores get the same clock, so one
        // expected value fits both.
        if (GetParam())
            store = std::make_unique<WindowStateStore>(
                dir.filePath("sessions"), [] { return saveTime; });
        else
            store = std::make_unique<InMemoryWindowStateStore>([] { return saveTime; });
    }
    void add(const WindowState &d) { ASSERT_TRUE(store->save(d).has_value()); }
    // A document found in the file of another ID, as a hand-made copy leaves it.
    void addUnderFile(const QUuid &fileID, const WindowState &d)
    {
        // Going through save would file the document under its own ID, so the copy is placed
        // underneath the protocol: by put in memory, or by writing the encoded bytes to the other
        // ID's file.
        if (auto *memory = dynamic_cast<InMemoryWindowStateStore *>(store.get())) {
            memory->put(d, fileID);
            return;
        }
        QFile file(QDir(dir.filePath("sessions")).filePath(DocumentFolder::fileName(fileID)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*d.encode());
    }

    QTemporaryDir dir;
    std::unique_ptr<WindowStateStoreProtocol> store;
};

TEST_P(StoreQueries, EmptyStore)
{
    EXPECT_TRUE(store->loadAll().isEmpty());
    EXPECT_TRUE(store->windowsOpenAtQuit().isEmpty());
    EXPECT_TRUE(store->recentSavedLayouts(10).isEmpty());
    EXPECT_TRUE(store->savedLayoutsByName().isEmpty());
    EXPECT_EQ(store->nextUntitledName(), "Untitled Window 1");
    // The argument is the lowest number to try, and values below 1 count as 1.
    EXPECT_EQ(store->nextSavedLayoutName(0), "Saved Window 1");
    EXPECT_EQ(store->nextSavedLayoutName(1), "Saved Window 1");
    EXPECT_EQ(store->nextSavedLayoutName(5), "Saved Window 5");
    EXPECT_EQ(store->nextSavedLayoutName(-3), "Saved Window 1");
    EXPECT_TRUE(store->remove(orderedID(1)).has_value());
    EXPECT_FALSE(store->load(orderedID(1)).has_value());
}

TEST_P(StoreQueries, SaveStampsTheStoredCopyOnly)
{
    const WindowState mine = document(1, "Mine");
    add(mine);
    EXPECT_EQ(mine.updatedAt, day(1));
    const auto stored = store->load(mine.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->updatedAt, saveTime);
    WindowState expected = mine;
    expected.updatedAt = saveTime;
    EXPECT_EQ(*stored, expected);
}

TEST_P(StoreQueries, OpenAtQuitAndListingOrder)
{
    add(document(3, "C"));
    add(document(1, "A"));
    add(document(2, "B", false, false));
    add(document(4, "D", true, true));
    EXPECT_EQ(namesOf(store->loadAll()), QStringList({"A", "B", "C", "D"}));
    EXPECT_EQ(namesOf(store->windowsOpenAtQuit()), QStringList({"A", "C", "D"}));
    EXPECT_EQ(store->storedWindowIDs(),
        QList<QUuid>({orderedID(1), orderedID(2), orderedID(3), orderedID(4)}));
}

TEST_P(StoreQueries, RecentSavedLayouts)
{
    for (int n = 1; n <= 12; ++n)
        add(document(n, QStringLiteral("S%1").arg(n), true, false, day(n)));
    // The newest date of the lot, to show that unsaved windows are left out.
    add(document(20, "unsaved", false, true, day(30)));
    // Shares its date with S12 and follows it by ID order; the extra entry pushes S3 out of the
    // first ten.
    add(document(13, "tie 13", true, false, day(12)));

    const auto recent = store->recentSavedLayouts(10);
    EXPECT_EQ(namesOf(recent),
        QStringList({"S12", "tie 13", "S11", "S10", "S9", "S8", "S7", "S6", "S5", "S4"}));
    EXPECT_TRUE(store->recentSavedLayouts(0).isEmpty());
    EXPECT_EQ(store->recentSavedLayouts(100).size(), 13);
}

TEST_P(StoreQueries, SavedLayoutsByNameIgnoresLetterCase)
{
    add(document(1, "beta", true));
    add(document(2, "Alpha", true));
    add(document(3, "BETA", true));
    add(document(4, "alpha", true));
    add(document(5, "aardvark", false));
    // Names equal but for case stay in ID order: Alpha is 2 and alpha is 4, beta is 1 and BETA is
    // 3. A case-sensitive sort would put BETA before alpha.
    EXPECT_EQ(
        namesOf(store->savedLayoutsByName()), QStringList({"Alpha", "alpha", "beta", "BETA"}));
}

TEST_P(StoreQueries, NameAllocation)
{
    add(document(1, "Untitled Window 1"));
    add(document(2, "Untitled Window 3"));
    add(document(3, "Untitled Window 2", true));
    add(document(4, "Saved Window 1", true));
    add(document(5, "Saved Window 2", true));
    add(document(6, "Logs (Duplicate 1)"));
    add(document(7, "Logs (Duplicate 2)", true));

    // The lowest free number is taken, so the gap between 1 and 3 is filled.
    EXPECT_EQ(store->nextUntitledName(), "Untitled Window 2") << "saved names do not count";
    // The document with the ID passed here is left out of the taken names, so a window does not
    // block its own name.
    EXPECT_EQ(store->nextUntitledName(orderedID(1)), "Untitled Window 1");
    EXPECT_EQ(store->nextSavedLayoutName(1), "Saved Window 3");
    EXPECT_EQ(store->nextSavedLayoutName(2, orderedID(5)), "Saved Window 2");
    EXPECT_EQ(store->nextSavedLayoutName(3), "Saved Window 3");
    // Document 7 already has this name, but it is a saved layout, and duplicates are numbered
    // against the unsaved windows.
    EXPECT_EQ(store->duplicateName("Logs"), "Logs (Duplicate 2)");
    EXPECT_EQ(store->duplicateName("Logs", orderedID(6)), "Logs (Duplicate 1)");
    EXPECT_EQ(store->windowNames(),
        QSet<QString>({"Untitled Window 1", "Untitled Window 3", "Logs (Duplicate 1)"}));
    EXPECT_EQ(store->savedLayoutNames(orderedID(4)),
        QSet<QString>({"Untitled Window 2", "Saved Window 2", "Logs (Duplicate 2)"}));
    EXPECT_FALSE(store->windowNames().contains("untitled window 1"));
}

TEST_P(StoreQueries, PurgeKeepsSavedAndOpenWindows)
{
    // Being saved or having been open at quit is enough to be kept; this document is neither.
    add(document(1, "stale", false, false));
    add(document(2, "open", false, true));
    add(document(3, "saved", true, false));
    store->purgeStaleWindows();
    EXPECT_EQ(namesOf(store->loadAll()), QStringList({"open", "saved"}));
}

TEST_P(StoreQueries, LegacyUntitledNamesAreRenamed)
{
    add(document(1, "New window 007"));
    add(document(2, "New window 0"));
    add(document(3, "New window 4", true));
    add(document(4, "New window x"));
    add(document(5, "Untitled Window 7"));
    store->renameLegacyUntitledWindows();
    // 007 becomes 7 even though document 5 has that name, so the rename does not look for a free
    // number. 0 is not positive, x is no number, and document 3 is a saved layout, so those names
    // stay.
    EXPECT_EQ(namesOf(store->loadAll()),
        QStringList({"Untitled Window 7", "New window 0", "New window 4", "New window x",
            "Untitled Window 7"}));
}

TEST_P(StoreQueries, CleanUpsNeverReachTheFileOfTheIDInsideACopiedDocument)
{
    add(document(2, "New window 3", true, false));
    // File 1 holds a stale, legacy-named copy of window 2.
    addUnderFile(orderedID(1), document(2, "New window 5", false, false));
    // Both clean-ups must act on file 1, where the copy lies. Following the ID inside it would
    // overwrite or delete window 2, which is a saved layout and must survive.
    store->renameLegacyUntitledWindows();
    EXPECT_EQ(store->load(orderedID(2))->name, "New window 3");
    store->purgeStaleWindows();
    EXPECT_EQ(store->storedWindowIDs(), QList<QUuid>({orderedID(2)}));
    EXPECT_EQ(store->load(orderedID(2))->name, "New window 3");
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, StoreQueries, ::testing::Bool(),
    [](const auto &info) { return info.param ? "Files" : "Memory"; });

class WindowStateStoreFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.filePath("sessions"); }
    QString fileOf(const QUuid &id) const
    {
        return QDir(folder()).filePath(DocumentFolder::fileName(id));
    }
    void write(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

TEST_F(WindowStateStoreFiles, WritesTheDocumentFileFormat)
{
    WindowStateStore store(folder(), [] { return saveTime; });
    ASSERT_TRUE(store.save(document(1, "Format")).has_value());
    QFile file(fileOf(orderedID(1)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.contains("\n    \"basePredicate\": \"FALSEPREDICATE\",\n"))
        << "pretty-printed";
    EXPECT_TRUE(bytes.contains("\"updatedAt\": \"2026-12-18T12:00:00Z\""));
    EXPECT_TRUE(bytes.contains("\"id\": \"00000001-0000-4000-8000-000000000000\""));
    EXPECT_LT(bytes.indexOf("\"baseFieldConfig\""), bytes.indexOf("\"createdAt\""));
    EXPECT_LT(bytes.indexOf("\"wasOpenAtQuit\""), bytes.size());
}

// Neither is a document a FIFO named like one (reading it would hold the launch until something
// wrote to it) nor a file too large to be one (reading it could fill the memory).
TEST_F(WindowStateStoreFiles, CorruptFilesAreSkippedReportedAndNeverPurged)
{
    WindowStateStore store(folder());
    // Neither saved nor open at quit, so the purge at the end deletes this one and shows that it
    // did run.
    ASSERT_TRUE(store.save(document(1, "good", false, false)).has_value());
    const QUuid brokenID = orderedID(2);
    const QUuid wrongTypeID = orderedID(3);
    const QUuid fifoID = orderedID(4);
    const QUuid hugeID = orderedID(5);
    write(fileOf(brokenID), "{ not json");
    // Well-formed apart from isPaused being a string. It says it was not open at quit, so reading
    // it leniently would make it stale and the purge would delete it.
    write(fileOf(wrongTypeID),
        R"({"id": "00000003-0000-4000-8000-000000000000", "createdAt": "2026-11-01T00:00:00Z",
                                   "updatedAt": "2026-11-01T00:00:00Z", "wasOpenAtQuit": false, "isPaused": "true"})");
    FifoTrap fifo(fileOf(fifoID));
    ASSERT_TRUE(fifo.made());
    write(fileOf(hugeID), QByteArray(DocumentFolder::maximumDocumentSize + 1, ' '));

    QList<WindowStateStore::LoadFailure> failures;
    const auto stored = store.loadStored(failures);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].document.name, "good");
    // Failures come in ID order, which lets the checks below go by index.
    ASSERT_EQ(failures.size(), 4);
    EXPECT_EQ(failures[0].filePath, fileOf(brokenID));
    EXPECT_TRUE(failures[1].reason.contains("isPaused")) << failures[1].reason.toStdString();
    EXPECT_EQ(failures[2].filePath, fileOf(fifoID));
    EXPECT_TRUE(failures[2].reason.contains("not a regular file"))
        << failures[2].reason.toStdString();
    EXPECT_TRUE(failures[3].reason.contains("larger than")) << failures[3].reason.toStdString();
    for (const QUuid &id : {brokenID, fifoID, hugeID})
        EXPECT_FALSE(store.load(id).has_value()) << id.toString().toStdString();
    EXPECT_FALSE(fifo.sprung()) << "a reader waited on the FIFO";

    // A document that cannot be read cannot be judged stale, so the purge leaves its file.
    store.purgeStaleWindows();
    EXPECT_FALSE(QFile::exists(fileOf(orderedID(1))));
    EXPECT_TRUE(QFile::exists(fileOf(brokenID)));
    EXPECT_TRUE(QFile::exists(fileOf(wrongTypeID)));
    // The IDs of unreadable files are still listed, the FIFO's included.
    EXPECT_EQ(store.storedWindowIDs(), QList<QUuid>({brokenID, wrongTypeID, fifoID, hugeID}));
}

TEST_F(WindowStateStoreFiles, FailedSaveIsReportedAndKeepsThePreviousFile)
{
    WindowStateStore store(folder());
    ASSERT_TRUE(store.save(document(1, "before")).has_value());
    QFile::rename(folder(), folder() + ".moved");
    // The folder is gone: the write fails and nothing is created in its place.
    const auto result = store.save(document(1, "after"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, StoreError::Kind::writing);
    EXPECT_FALSE(QFileInfo::exists(folder()));
    QFile::rename(folder() + ".moved", folder());
    EXPECT_EQ(store.load(orderedID(1))->name, "before");

    WindowState unwritable = document(1, "after");
    // JSON has no infinity, so this save fails while encoding, and the stored document stays as it
    // was.
    unwritable.windowFrame = WindowFrameCodable{0, 0, std::numeric_limits<double>::infinity(), 1};
    const auto encoding = store.save(unwritable);
    ASSERT_FALSE(encoding.has_value());
    EXPECT_EQ(encoding.error().kind, StoreError::Kind::encoding);
    EXPECT_EQ(store.load(orderedID(1))->name, "before");
}

TEST_F(WindowStateStoreFiles, DefaultFolderCopiesTheOlderFolderWhileEmpty)
{
    const QString root = dir.filePath("support");
    const QString older = root + "/com.brindleworkco.quillmerre/sessions";
    QDir().mkpath(older);
    WindowStateStore seed(older);
    // Fills the older folder before the default one is first opened, since the copy is made while
    // the default folder has no documents.
    ASSERT_TRUE(seed.save(document(1, "from before")).has_value());

    auto store = WindowStateStore::inApplicationSupport(root);
    EXPECT_EQ(store->folderPath(), root + "/co.brindlework.quillmere/sessions");
    EXPECT_EQ(namesOf(store->loadAll()), QStringList({"from before"}));
    EXPECT_TRUE(QDir(older).exists());

    // Document 1 is removed and another saved, so a second copy would show by bringing document 1
    // back.
    ASSERT_TRUE(store->remove(orderedID(1)).has_value());
    ASSERT_TRUE(store->save(document(2, "mine")).has_value());
    auto again = WindowStateStore::inApplicationSupport(root);
    EXPECT_EQ(namesOf(again->loadAll()), QStringList({"mine"}))
        << "no copy once a document is there";

    // Without a support folder the store still answers: it lists nothing, and saves fail.
    auto nowhere = WindowStateStore::inApplicationSupport(std::nullopt);
    EXPECT_TRUE(nowhere->loadAll().isEmpty());
    EXPECT_FALSE(nowhere->save(document(3, "x")).has_value());
}

TEST_F(WindowStateStoreFiles, ExplicitFolderIsCreatedWithoutACopy)
{
    const QString nested = dir.filePath("a/b/c");
    WindowStateStore store(nested);
    EXPECT_TRUE(QDir(nested).exists());
    EXPECT_TRUE(store.save(document(1, "x")).has_value());
}

TEST(InMemoryWindowStateStore, InjectedFailuresLeaveDocumentsAlone)
{
    InMemoryWindowStateStore store([] { return saveTime; });
    ASSERT_TRUE(store.save(document(1, "kept")).has_value());
    // While saveError is set, save fails, counts the attempt and leaves the stored document and
    // savedVersions unchanged.
    store.saveError = StoreError{StoreError::Kind::writing, "disk full"};
    EXPECT_FALSE(store.save(document(1, "lost")).has_value());
    EXPECT_EQ(store.failedSaves, 1);
    store.removeError = StoreError{StoreError::Kind::removing, "busy"};
    EXPECT_FALSE(store.remove(orderedID(1)).has_value());
    EXPECT_EQ(store.load(orderedID(1))->name, "kept");
    EXPECT_EQ(store.savedVersions.size(), 1);
}

} // namespace
