/*
 * Tests a folder that keeps one JSON file per UUID, named after it. Writing uses upper case, but
 * reading, replacing, listing and removing also accept files named in lower case, so the tests
 * create both spellings by hand and look at the folder directly. The other tests cover failed
 * writes, which must leave the earlier file whole, and the one-time copy from an older folder.
 */
#include "storage/DocumentFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// The first characters 0, 1 and 2 fix the file name order as A, B, C, and the hex letters make the
// upper and lower case spellings differ.
const QUuid idA = QUuid::fromString(QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A"));
const QUuid idB = QUuid::fromString(QStringLiteral("1A1B2C3D-0000-4000-8000-00000000000B"));
const QUuid idC = QUuid::fromString(QStringLiteral("2A1B2C3D-0000-4000-8000-00000000000C"));

void touch(const QString &path, const QByteArray &bytes = "{}")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The marker text keeps a file that cannot be opened apart from one that is empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class DocumentFolderTest : public ::testing::Test {
protected:
    // Must be declared before the folder object, which is built from its path.
    QTemporaryDir dir;
    DocumentFolder folder{dir.path()};
    QString at(const QString &name) const { return dir.filePath(name); }
};

TEST_F(DocumentFolderTest, ListsOnlyUuidJsonFilesInFileNameOrder)
{
    const QString lower = DocumentFolder::uuidText(idB).toLower() + ".json";
    // The files are made in the order C, B, A, so a list in order of creation would fail.
    touch(at(DocumentFolder::fileName(idC)));
    touch(at(lower));
    touch(at(DocumentFolder::fileName(idA)));
    // Each name breaks one rule: an upper-case extension, a further suffix, a base name that is no
    // UUID, an empty base name, braces, and missing hyphens.
    for (const QString &ignored : {DocumentFolder::uuidText(idA) + ".JSON",
             DocumentFolder::uuidText(idA) + ".json.bak", QStringLiteral("notes.json"),
             QStringLiteral(".json"), "{" + DocumentFolder::uuidText(idA) + "}.json",
             DocumentFolder::uuidText(idA).remove('-') + ".json"})
        touch(at(ignored));
    // A directory with a fully valid name must be left out too.
    QDir(dir.path()).mkdir(DocumentFolder::uuidText(QUuid::createUuid()) + ".json");

    const auto entries = folder.list();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, idA);
    EXPECT_EQ(entries[1].id, idB);
    // The entry gives the path as spelled on disk, not the upper-case name that a write would use.
    EXPECT_EQ(entries[1].filePath, at(lower));
    EXPECT_EQ(entries[2].id, idC);
    EXPECT_TRUE(DocumentFolder("/nonexistent/folder").list().empty());
}

TEST_F(DocumentFolderTest, FileNamedInLowerCaseIsReadReplacedAndRemoved)
{
    const QString lower = at(DocumentFolder::uuidText(idA).toLower() + ".json");
    touch(lower, "old");
    EXPECT_EQ(folder.read(idA), QByteArray("old"));

    // Writing makes the upper-case file and drops the lower-case one, so an id does not end up
    // with two files holding different contents.
    ASSERT_TRUE(folder.write(idA, "new").has_value());
    EXPECT_FALSE(QFile::exists(lower));
    EXPECT_EQ(contents(at(DocumentFolder::fileName(idA))), "new");
    ASSERT_EQ(folder.list().size(), 1u);

    touch(lower, "again");
    ASSERT_TRUE(folder.remove(idA).has_value());
    EXPECT_TRUE(folder.list().empty());
    EXPECT_TRUE(folder.remove(idA).has_value()) << "removing what is not there succeeds";
}

TEST_F(DocumentFolderTest, RemovingManyTakesEverySpellingOfThoseWindowsOnly)
{
    const QString lowerA = at(DocumentFolder::uuidText(idA).toLower() + ".json");
    const QString lowerC = at(DocumentFolder::uuidText(idC).toLower() + ".json");
    touch(at(DocumentFolder::fileName(idA)));
    touch(lowerA);
    touch(at(DocumentFolder::fileName(idB)));
    touch(lowerC);

    // The random id has no file, and that must not count as a failure or keep the others from
    // being removed.
    ASSERT_TRUE(folder.removeAll({idA, idC, QUuid::createUuid()}).has_value());
    const auto entries = folder.list();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].id, idB);
    EXPECT_TRUE(folder.removeAll({}).has_value());
}

TEST_F(DocumentFolderTest, FailedWriteKeepsThePreviousFileWhole)
{
    const QString target = at(DocumentFolder::fileName(idA));
    ASSERT_TRUE(folder.write(idA, "previous").has_value());

    // A file-size limit makes the kernel refuse the write part-way, as a full disk would.
    struct rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. Ignoring it
    // makes the write call return an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. The 4096 bytes
    // written below are well above 64.
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const auto result = folder.write(idA, QByteArray(4096, 'x'));
    // The limit and the handler apply to the whole process, so both are restored before an
    // assertion can leave the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, StoreError::Kind::writing);
    EXPECT_EQ(contents(target), "previous");
    // Hidden files are counted as well, since a temporary file may have a name that starts with a
    // dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "no temporary file is left behind";
}

TEST_F(DocumentFolderTest, WriteFailuresAreReported)
{
    // A folder standing where the file should go cannot be replaced.
    QDir(dir.path()).mkdir(DocumentFolder::fileName(idB));
    EXPECT_FALSE(folder.write(idB, "x").has_value());
    EXPECT_TRUE(QFileInfo(at(DocumentFolder::fileName(idB))).isDir());

    // The folder is not made again once it has gone.
    DocumentFolder gone(at("gone"));
    const auto result = gone.write(idA, "x");
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(QFileInfo::exists(at("gone")));
}

TEST_F(DocumentFolderTest, CopiesTheOlderFolderOnlyWhileThisOneHoldsNoJson)
{
    QTemporaryDir olderDir;
    touch(olderDir.filePath(DocumentFolder::fileName(idA)), "a");
    touch(olderDir.filePath("not-a-uuid.json"), "n");
    touch(olderDir.filePath("readme.txt"), "t");

    // A file of another type in the target must not stop the copy; only ".json" files do.
    touch(at("unrelated.txt"));
    folder.copyFromOlderFolder(olderDir.path());
    EXPECT_EQ(contents(at(DocumentFolder::fileName(idA))), "a");
    EXPECT_EQ(contents(at("not-a-uuid.json")), "n") << "copied whatever its base name";
    EXPECT_FALSE(QFile::exists(at("readme.txt")));
    EXPECT_TRUE(QFile::exists(olderDir.filePath(DocumentFolder::fileName(idA)))) << "older stays";

    // Once a ".json" file is here, the copy does not run again.
    touch(olderDir.filePath(DocumentFolder::fileName(idB)), "b");
    folder.copyFromOlderFolder(olderDir.path());
    EXPECT_FALSE(QFile::exists(at(DocumentFolder::fileName(idB))));

    // Nothing to copy from: nothing happens.
    QTemporaryDir empty;
    DocumentFolder(empty.path()).copyFromOlderFolder(empty.filePath("absent"));
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
}

TEST(DocumentFolderUuid, ParsesStrictUuidTextOnly)
{
    EXPECT_EQ(DocumentFolder::parseUuid(u"0a1b2c3d-0000-4000-8000-00000000000a"), idA);
    EXPECT_EQ(DocumentFolder::parseUuid(u"0A1B2C3D-0000-4000-8000-00000000000A"), idA);
    // In turn: braces, no hyphens, a letter that is no hex digit, one digit too few, and empty
    // text. QUuid's own parser accepts braces, so it is not strict enough alone.
    for (const char16_t *bad :
        {u"{0A1B2C3D-0000-4000-8000-00000000000A}", u"0A1B2C3D00004000800000000000000A",
            u"0A1B2C3D-0000-4000-8000-00000000000G", u"0A1B2C3D-0000-4000-8000-00000000000", u""})
        EXPECT_EQ(DocumentFolder::parseUuid(bad), std::nullopt);
    EXPECT_EQ(DocumentFolder::fileName(idA), "0A1B2C3D-0000-4000-8000-00000000000A.json");
}

} // namespace
