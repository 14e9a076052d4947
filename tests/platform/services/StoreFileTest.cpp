// The one rule of the stores' files, on real SQLite files: a damaged file is
// set aside (the three newest copies kept), one that cannot be written now (a
// full or read-only disk) is kept and read as it is.
#include "platform/core/AppHome.h"
#include "platform/core/CredentialStore.h"
#include "platform/core/StoreFile.h"
#include "support/AppTest.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

using platform::SqliteFileCheck;
using State = SqliteFileCheck::State;

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// A failed ASSERT leaves only this helper, not the test that called it; the test goes on with the
// failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

//! An SQLite file of many pages (a table of 200 rows of 500 bytes), with a
//! write-ahead log as every store of the app has, closed.
void makeDatabase(const QString& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // The recursive query counts i from 1 to 200 and printf repeats 'x' 500 times, about 100,000
    // bytes in all. That spreads over many pages, so cutting the file at a half or three fifths is
    // sure to lose some of them.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                           "INSERT INTO t (v) SELECT printf('%.500c', 'x') FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closing the last connection moves the log's content into the main file and removes the log.
    // Without it a test that cuts or compares the main file would miss data still in the log.
    sqlite3_close(db);
}

// Opens one store under the fixed connection name "store-file-test". open() registers that name,
// rows() looks it up and TearDown() removes it, so a test that opens the store twice has to remove
// the connection in between.
class StoreFileTest : public testsupport::AppTest {
protected:
    QString path() const { return home() + "/Documents/store.sqlite"; }

    platform::SqliteStoreOpened open()
    {
        return platform::openSqliteStore({"teststore", path(), "store-file-test", QString(),
                                          [](QSqlDatabase db, QSqlError* error) {
                                              // IF NOT EXISTS leaves a table that is already there
                                              // alone, so an existing file keeps its rows and, on
                                              // a disk that takes no writes, the statement has
                                              // nothing to write.
                                              QSqlQuery q(db);
                                              if (q.exec("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT)"))
                                                  return true;
                                              *error = q.lastError();
                                              return false;
                                          }});
    }

    int rows()
    {
        // The false keeps the lookup from opening the connection itself, so the count speaks for
        // what open() left behind. A failed query gives -1, distinct from the 0 of an empty table.
        QSqlQuery q(QSqlDatabase::database("store-file-test", false));
        return q.exec("SELECT count(*) FROM t") && q.next() ? q.value(0).toInt() : -1;
    }

    void TearDown() override
    {
        // The connection goes first, so that nothing holds the store open when the base class
        // cleans up.
        QSqlDatabase::removeDatabase("store-file-test");
        AppTest::TearDown();
    }

    QStringList copies() const
    {
        // Sorting by name also sorts by age, because the part after "corrupt-" grows with the time
        // of setting aside.
        return QDir(QFileInfo(path()).path()).entryList({"store.sqlite.corrupt-*"}, QDir::Files, QDir::Name);
    }
};

TEST_F(StoreFileTest, TheCheckTellsADamagedFileFromAWholeOne)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        State state;
    };
    // A file of no bytes counts as Missing, just like no file, since there is nothing in it to set
    // aside. The 4096 letters lack SQLite's header, while the truncated file still has a good one.
    const Case cases[] = {
        {"whole", [](const QString& p) { makeDatabase(p); }, State::Usable},
        {"missing", [](const QString&) {}, State::Missing},
        {"empty", [](const QString& p) { writeFile(p, {}); }, State::Missing},
        {"garbage", [](const QString& p) { writeFile(p, QByteArray(4096, 'z')); }, State::Broken},
        {"truncated",
         [](const QString& p) {
             makeDatabase(p);
             // The first page survives the cut, so the header still reads well and records more
             // pages than the file now holds.
             QFile::resize(p, QFileInfo(p).size() * 3 / 5);
         },
         State::Broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file; otherwise "missing" would find the database of "whole".
        QFile::remove(path());
        c.make(path());
        EXPECT_EQ(platform::checkSqliteFile(path()).state, c.state) << platform::checkSqliteFile(path()).reason.toStdString();
    }
}

TEST_F(StoreFileTest, ATruncatedFileIsSetAsideAndANewOneBegunWithALogLine)
{
    makeDatabase(path());
    QFile::resize(path(), QFileInfo(path()).size() / 2);
    // Taken before open(), which moves the damaged file away and puts a new one in its place.
    const QByteArray damaged = contentsOf(path());

    const platform::SqliteStoreOpened opened = open();
    EXPECT_EQ(opened.access, platform::StoreAccess::ReadWrite);
    // No rows, yet not -1: the table exists, made by the schema callback in a new file, and
    // nothing was salvaged from the old one.
    EXPECT_EQ(rows(), 0);
    ASSERT_FALSE(opened.setAside.isEmpty());
    // The copy is the damaged file byte for byte, so its data can still be looked at later.
    EXPECT_EQ(contentsOf(opened.setAside), damaged);
    EXPECT_TRUE(logged("teststore: " + path() + " is damaged")) << "with a log line";
    EXPECT_EQ(platform::checkSqliteFile(path()).state, State::Usable);
}

TEST_F(StoreFileTest, EachSetAsideCopyKeepsItsTimeAndTheThreeNewestStay)
{
    // With the first copy at second 0, the five are set aside at 0, 1, 2, 2 and 3. Copies 1 and 2
    // are the oldest and go; 3 and 4 share a second, so their names must differ and still sort in
    // the order they were made.
    for (int i = 1; i <= 5; ++i) {
        writeFile(path(), "copy " + QByteArray::number(i));
        ASSERT_FALSE(platform::setAsideStoreFile(path()).isEmpty());
        if (i != 3)
            advance(1); // the third and fourth are set aside in the same second
    }
    const QStringList kept = copies();
    ASSERT_EQ(kept.size(), 3) << kept.join(' ').toStdString();
    const QString folder = QFileInfo(path()).path() + '/';
    EXPECT_EQ(contentsOf(folder + kept.at(0)), "copy 3");
    EXPECT_EQ(contentsOf(folder + kept.at(1)), "copy 4");
    EXPECT_EQ(contentsOf(folder + kept.at(2)), "copy 5");
}

TEST_F(StoreFileTest, GarbageCredentialsAreSetAsideAndLogged)
{
    const QString file = platform::AppHome::library() + "/Credentials/credentials.cbor";
    platform::AppHome::ensureDir(QFileInfo(file).path());
    writeFile(file, "\xff\xfe garbage");
    auto store = platform::CredentialStore::fileStore(file);
    // An unreadable file reads as having no password, not as an error to the caller.
    EXPECT_TRUE(store->readPassword("login_pwd").isNull());
    EXPECT_TRUE(logged("credentials: " + file + " is unreadable"));
    const QStringList aside = QDir(QFileInfo(file).path()).entryList({"credentials.cbor.corrupt-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(contentsOf(QFileInfo(file).path() + '/' + aside.at(0)), "\xff\xfe garbage");
    // The store stays usable after the old file was set aside, and a new password can be written
    // and read back.
    EXPECT_TRUE(store->writePassword("login_pwd", "abc12345"));
    EXPECT_EQ(store->readPassword("login_pwd"), "abc12345");
}

//! A disk that cannot take a write now: full, or mounted read-only.
enum class Unwritable { Full, ReadOnly };

// Runs the same test once for each kind of unwritable disk; GetParam() tells which one.
class StoreFileOnSmallDisk : public StoreFileTest, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(StoreFileOnSmallDisk, AFileThatCannotBeWrittenIsKeptAndRead)
{
    SCHOOLHOME_ON_SMALL_DISK();
    // The disk is mounted at the home folder, where path() lies, so the folder and the database
    // are made after this line.
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    platform::AppHome::ensureDir(platform::AppHome::documents());
    makeDatabase(path());
    const QByteArray before = contentsOf(path());
    // The disk is filled or locked only now, because making the database needs room and write
    // access.
    if (GetParam() == Unwritable::Full)
        ASSERT_TRUE(disk.fill());
    else
        ASSERT_TRUE(disk.setReadOnly(true));

    // Unwritable must not be taken for Broken: a sound file would be set aside just because the
    // disk is full.
    EXPECT_EQ(platform::checkSqliteFile(path()).state, State::Unwritable);
    const platform::SqliteStoreOpened opened = open();
    EXPECT_EQ(opened.access, platform::StoreAccess::ReadOnly) << opened.reason.toStdString();
    EXPECT_TRUE(opened.setAside.isEmpty());
    EXPECT_EQ(rows(), 200);
    EXPECT_TRUE(logged("teststore: " + path() + " cannot be written")) << "the log says so";
    // The store is closed and its connection removed before the file is compared, and the name is
    // free again for the second open().
    QSqlDatabase::database("store-file-test", false).close();
    QSqlDatabase::removeDatabase("store-file-test");
    EXPECT_TRUE(copies().isEmpty());
    // Opening and reading have not changed a byte of the file.
    EXPECT_EQ(contentsOf(path()), before);

    // With room (or writes) again the same file is used.
    if (GetParam() == Unwritable::Full)
        disk.release();
    else
        ASSERT_TRUE(disk.setReadOnly(false));
    EXPECT_EQ(open().access, platform::StoreAccess::ReadWrite);
    // All 200 rows are back, so the store went on with the old file and did not begin a new one.
    EXPECT_EQ(rows(), 200);
}

INSTANTIATE_TEST_SUITE_P(Disks, StoreFileOnSmallDisk, ::testing::Values(Unwritable::Full, Unwritable::ReadOnly),
                         [](const ::testing::TestParamInfo<Unwritable>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names; without this function the runs would be called 0 and 1.
                             return std::string(info.param == Unwritable::Full ? "Full" : "ReadOnly");
                         });

} // namespace
