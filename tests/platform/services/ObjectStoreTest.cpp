/*
 * Friend request records are written, matched, deleted and read back through one default store
 * that the whole process shares. A test names the store file, either opening it at once or leaving
 * that to the first use, works on the store it gets back, and drops it with cleanUp before opening
 * it again as a later run would. The file lies under the app home, so the tests also change what
 * the store finds there: another home, a damaged file, a full disk.
 */
#include "support/AppTest.h"
#include "support/SmallDisk.h"

#include "platform/core/AppHome.h"
#include "platform/services/objectstore/ObjectStore.h"

#include <QDir>
#include <QFile>

using namespace platform;

namespace {

// Group and nick fields are left unset, which the reopen test relies on when it expects a null
// nick. The reason is built from the sender: "12" gives "12,请求添加您为好友".
ApplyEntity request(const QString& from, const QString& to, qint64 style)
{
    ApplyEntity e;
    e.applicantUsername = from;
    e.receiverUsername = to;
    e.style = style;
    e.reason = QStringLiteral("%1,请求添加您为好友").arg(from);
    return e;
}

class ObjectStoreTest : public testsupport::AppTest {
protected:
    // The default store is static and outlives the fixture, so it is dropped here, before the base
    // class ends the home its file lies in. Otherwise the next test would start with this one's
    // store.
    void TearDown() override
    {
        ObjectStore::cleanUp();
        AppTest::TearDown();
    }
    ObjectStore& setUpStore()
    {
        EXPECT_TRUE(ObjectStore::setupCoreDataStackWithStoreNamed("Quvela.sqlite"));
        return *ObjectStore::defaultStore();
    }
    // A failed fetch reads as an empty list here, so a test about failure has to call
    // findAllApplyEntities itself.
    std::vector<ApplyEntity> all(ObjectStore& s) { return s.findAllApplyEntities().value_or(std::vector<ApplyEntity>{}); }
};

TEST_F(ObjectStoreTest, StoreFileLivesInTheDefaultStoreFolder)
{
    ObjectStore& store = setUpStore();
    EXPECT_EQ(store.filePath(), AppHome::root() + "/Library/Application Support/SchoolHome/Quvela.sqlite");
    EXPECT_TRUE(QFile::exists(store.filePath()));
    // A name that leads out of the store folder is refused, and the refusal also drops the store
    // that was open: the default is null afterwards.
    EXPECT_FALSE(ObjectStore::setupCoreDataStackWithStoreNamed("../elsewhere.sqlite"));
    EXPECT_EQ(ObjectStore::defaultStore(), nullptr);
}

TEST_F(ObjectStoreTest, APreparedStoreOpensAtItsFirstUse)
{
    ASSERT_TRUE(ObjectStore::setupCoreDataStackWithStoreNamed("Quvela.sqlite"));
    ApplyEntity kept = request("12", "312", 0);
    ASSERT_TRUE(ObjectStore::defaultStore()->insertApplyEntity(kept));
    ObjectStore::cleanUp();

    ASSERT_TRUE(ObjectStore::prepareCoreDataStackWithStoreNamed("Quvela.sqlite"));
    ObjectStore* store = ObjectStore::defaultStore();
    ASSERT_NE(store, nullptr);
    // The record written before cleanUp is found, so preparing opens the existing file and does
    // not start a new one.
    EXPECT_EQ(all(*store), std::vector<ApplyEntity>{kept});
    EXPECT_EQ(ObjectStore::defaultStore(), store) << "opened once";

    EXPECT_FALSE(ObjectStore::prepareCoreDataStackWithStoreNamed("../elsewhere.sqlite"));
    EXPECT_EQ(ObjectStore::defaultStore(), nullptr);
    // A store named in one app home is not opened in another.
    ASSERT_TRUE(ObjectStore::prepareCoreDataStackWithStoreNamed("Quvela.sqlite"));
    const QString first = AppHome::root();
    // These are the base class's steps, called by name to pass over the fixture's own TearDown.
    // That one would call cleanUp and forget the prepared name, leaving nothing to test.
    AppTest::TearDown(); // a new home, the store still named
    AppTest::SetUp();
    ASSERT_NE(AppHome::root(), first);
    EXPECT_EQ(ObjectStore::defaultStore(), nullptr);
    EXPECT_FALSE(QFile::exists(AppHome::root() + "/Library/Application Support/SchoolHome/Quvela.sqlite"));
}

TEST_F(ObjectStoreTest, DeletingTheUsersFriendRequestsLeavesTheRest)
{
    ObjectStore& store = setUpStore();
    // Both conditions must hold for a row to go. "12" and "15" match; "13" has another style and
    // "14" another receiver, so two are deleted and rows 1 and 2 stay, in the order they were
    // inserted.
    std::vector<ApplyEntity> rows{request("12", "312", 0), request("13", "312", 2), request("14", "400", 0),
                                  request("15", "312", 0)};
    for (auto& r : rows)
        ASSERT_TRUE(store.insertApplyEntity(r));
    // "receiverUsername = %@ and style = %i" with "312" and 0
    EXPECT_EQ(store.deleteAllApplyEntitiesMatching({{"receiverUsername", "312"}, {"style", 0}}), 2);
    const auto left = all(store);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], rows[1]);
    EXPECT_EQ(left[1], rows[2]);
}

TEST_F(ObjectStoreTest, ValuesAreBoundNotSpliced)
{
    ObjectStore& store = setUpStore();
    ApplyEntity e = request("12", "312", 0);
    ASSERT_TRUE(store.insertApplyEntity(e));
    // Spliced into the statement, this value would match each row and delete the record. Bound, it
    // is just a name nobody has: 0 rows, and no error.
    EXPECT_EQ(store.deleteAllApplyEntitiesMatching({{"receiverUsername", "x' OR '1'='1"}}), 0);
    EXPECT_EQ(all(store).size(), 1u);
    // The field name cannot be bound, so one that is not a known field is an error: -1 for a
    // delete, an empty optional for a fetch, and the row untouched.
    EXPECT_EQ(store.deleteAllApplyEntitiesMatching({{"receiverUsername = '312' OR 1", 1}}), -1);
    EXPECT_FALSE(store.findAllApplyEntities({{"nosuchfield", "1"}}).has_value());
    EXPECT_EQ(all(store).size(), 1u);
}

TEST_F(ObjectStoreTest, FetchDeleteOneAndReopenKeepTheRecords)
{
    {
        ObjectStore& store = setUpStore();
        ApplyEntity a = request("12", "312", 0);
        ApplyEntity b = request("13", "312", 1);
        b.groupId = "g1";
        b.groupSubject = "三年级二班";
        ASSERT_TRUE(store.insertApplyEntity(a));
        ASSERT_TRUE(store.insertApplyEntity(b));
        EXPECT_NE(a.objectId, b.objectId);
        const auto mine = store.findAllApplyEntities({{"receiverUsername", "312"}});
        ASSERT_TRUE(mine);
        EXPECT_EQ(mine->size(), 2u);
        EXPECT_TRUE(store.deleteEntity(a));
        // Deleting a record that is already gone reports false.
        EXPECT_FALSE(store.deleteEntity(a));
        EXPECT_TRUE(store.saveToPersistentStoreAndWait());
    }
    ObjectStore::cleanUp();
    ObjectStore& again = setUpStore();
    const auto left = all(again);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].groupSubject, "三年级二班");
    EXPECT_TRUE(left[0].applicantNick.isNull());
}

TEST_F(ObjectStoreTest, UnreadableFileIsSetAsideAndANewStoreMade)
{
    const QString folder = ObjectStore::defaultStoreFolder();
    // The damaged file has to be in place before the store opens, and opening a QFile makes no
    // folders.
    QDir().mkpath(folder);
    QFile f(folder + "/Quvela.sqlite");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'z'));
    // Closing flushes the bytes, so the store meets all 4096 of them.
    f.close();
    ObjectStore& store = setUpStore();
    EXPECT_TRUE(store.isOpen());
    ASSERT_FALSE(store.setAsidePath().isEmpty());
    QFile aside(store.setAsidePath());
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray(4096, 'z'));
    ApplyEntity e = request("12", "312", 0);
    EXPECT_TRUE(store.insertApplyEntity(e));
}

TEST_F(ObjectStoreTest, OnAFullDiskTheFriendRequestsAreKeptAndReadWithoutWriting)
{
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    AppHome::setRoot(home()); // the home's folders, on the small disk
    {
        ObjectStore& store = setUpStore();
        ApplyEntity e = request("12", "312", 0);
        ASSERT_TRUE(store.insertApplyEntity(e));
        // The store is closed before the disk fills up, so the next open is the first to meet the
        // full disk.
        ObjectStore::cleanUp();
    }
    const QString file = ObjectStore::defaultStoreFolder() + "/Quvela.sqlite";
    ASSERT_TRUE(disk.fill());

    ObjectStore& store = setUpStore();
    // A disk with no room is not a damaged file: the store opens read-only, still gives its one
    // record, refuses an insert and sets no copy aside.
    EXPECT_TRUE(store.isReadOnly());
    EXPECT_TRUE(store.setAsidePath().isEmpty());
    EXPECT_EQ(all(store).size(), 1u);
    EXPECT_TRUE(logged("objectstore: " + file + " cannot be written")) << "the log says so";
    ApplyEntity another = request("13", "312", 0);
    EXPECT_FALSE(store.insertApplyEntity(another));
    ObjectStore::cleanUp();
    EXPECT_TRUE(QDir(ObjectStore::defaultStoreFolder()).entryList({"*.corrupt-*"}).isEmpty());

    // Room again: the same store, with what it held.
    disk.release();
    // The store is opened afresh once there is room, and the record refused before is now
    // accepted.
    ObjectStore& again = setUpStore();
    EXPECT_FALSE(again.isReadOnly());
    ASSERT_EQ(all(again).size(), 1u);
    EXPECT_EQ(all(again)[0].applicantUsername, "12");
    EXPECT_TRUE(again.insertApplyEntity(another));
}

} // namespace
