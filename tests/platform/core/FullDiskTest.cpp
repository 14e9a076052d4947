// Writes of the app home on a real full file system (a small tmpfs): a write
// that finds no room keeps the old file whole and tells its caller.
#include "platform/core/AppHome.h"
#include "platform/core/Bundle.h"
#include "platform/core/CredentialStore.h"
#include "platform/core/FileWrite.h"
#include "platform/core/UserDefaults.h"
#include "support/AppTest.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

class FullDiskTest : public testsupport::AppTest {};

TEST_F(FullDiskTest, AWriteWithoutRoomKeepsTheOldFileAndSaysSo)
{
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    const QString path = home() + "/state.bin";
    ASSERT_TRUE(platform::replaceFileContents(path, "twenty bytes of data"));

    // Larger than the whole disk, then anything at all on a full one.
    EXPECT_FALSE(platform::replaceFileContents(path, QByteArray(3 * 1024 * 1024, 'x')));
    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(platform::replaceFileContents(path, "new"));
    EXPECT_EQ(contentsOf(path), "twenty bytes of data");
    EXPECT_EQ(QDir(home()).entryList(QDir::Files | QDir::Hidden), (QStringList{".filler", "state.bin"}))
        << "no temporary file is left";

    disk.release();
    EXPECT_TRUE(platform::replaceFileContents(path, "new"));
    EXPECT_EQ(contentsOf(path), "new");
}

TEST_F(FullDiskTest, TheHomesStoresKeepWhatTheyHeld)
{
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    const QString credentialsPath = platform::AppHome::library() + "/credentials.cbor";
    auto credentials = platform::CredentialStore::fileStore(credentialsPath);
    ASSERT_TRUE(credentials->writePassword("login_pwd", "abc12345"));
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(QString(""), "login_type");
    ASSERT_TRUE(defaults.synchronize());
    const QString vendorIdPath = platform::AppHome::library() + "/vendor-id";
    const QString vendorId = platform::Device::identifierForVendor();
    ASSERT_EQ(contentsOf(vendorIdPath), vendorId.toUtf8());
    const QByteArray storedCredentials = contentsOf(credentialsPath);

    ASSERT_TRUE(disk.fill());
    EXPECT_FALSE(credentials->writePassword("login_pwd", "another1"));
    EXPECT_FALSE(credentials->deletePassword("login_pwd"));
    EXPECT_EQ(credentials->readPassword("login_pwd"), "abc12345");
    EXPECT_EQ(contentsOf(credentialsPath), storedCredentials);
    defaults.setString("login", "login_type");
    EXPECT_FALSE(defaults.synchronize());
    platform::UserDefaults::resetStandard(); // the next launch reads the disk
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("login_type"), QString(""));

    // A file made on the full disk is not made at all, never made empty.
    QFile::remove(vendorIdPath);
    ASSERT_TRUE(disk.fill()); // the page the old file held
    EXPECT_FALSE(platform::Device::identifierForVendor().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(vendorIdPath));
    EXPECT_TRUE(logged("device: cannot keep the vendor id"));
}

} // namespace
