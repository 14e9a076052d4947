// The app home is the owner's alone: every folder 0700 and every file 0600,
// whatever the umask the process was started with.
#include "support/AppTest.h"
#include "support/HomeFiles.h"

#include "platform/core/AppHome.h"
#include "platform/core/CredentialStore.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/xmpp/ImStore.h"
#include "platform/services/objectstore/ObjectStore.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

class HomeModesTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        previous_ = ::umask(022); // the usual umask of a desktop session
    }
    void TearDown() override
    {
        platform::ObjectStore::cleanUp();
        ::umask(previous_);
        AppTest::TearDown();
    }

private:
    mode_t previous_ = 0;
};

TEST_F(HomeModesTest, TheStoresOfAUsedHomeAreOwnerOnly)
{
    // The stores make their folders and files with explicit modes.
    platform::im::xmpp::ImStore chat;
    ASSERT_TRUE(chat.open(platform::AppHome::resolve("Library/im/accounts/312/store.sqlite")));
    chat.setValue("archive", "1"); // a write: -wal and -shm
    ASSERT_TRUE(platform::ObjectStore::setupCoreDataStackWithStoreNamed("Quvela.sqlite"));
    platform::ApplyEntity request;
    request.applicantUsername = "12";
    ASSERT_TRUE(platform::ObjectStore::defaultStore()->insertApplyEntity(request));
    platform::UserDefaults::standard().setString("312", "userid");
    ASSERT_TRUE(platform::UserDefaults::standard().synchronize());
    auto credentials = platform::CredentialStore::fileStore(platform::AppHome::library() + "/Credentials/credentials.cbor");
    ASSERT_TRUE(credentials->writePassword("login_pwd", "abc12345"));
    EXPECT_EQ(testsupport::entriesNotOwnerOnly(home()), QStringList());

    // What a library makes in the home with the process's umask (the web
    // cache) is owner-only once the umask is the program's.
    platform::AppHome::restrictNewFiles();
    ASSERT_TRUE(QDir().mkpath(platform::AppHome::resolve("tmp/WebView/URLCACHE/pages")));
    testsupport::writeHomeFile("tmp/WebView/URLCACHE/pages/0.data", "page");
    chat.close();
    EXPECT_EQ(testsupport::entriesNotOwnerOnly(home()), QStringList());
}

} // namespace
