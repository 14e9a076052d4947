/*
 * Checks the base services the app stands on: its home folders, value formatting, credentials,
 * strings, device facts, loadable modules and file replacement. The tests work inside the home
 * folder given by the AppTest fixture and look at real permissions and contents on disk. Several
 * of them steer the code through environment variables, which they unset again before they end.
 */
#include "platform/core/AppHome.h"
#include "platform/core/Bundle.h"
#include "platform/core/CredentialStore.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Module.h"
#include "platform/core/Strings.h"
#include "support/AppTest.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace platform;

class FoundationTest : public testsupport::AppTest {};

TEST_F(FoundationTest, AppHomeHasThePhoneLayoutOwnerOnly)
{
    for (const QString& sub : {AppHome::documents(), AppHome::library(), AppHome::caches(), AppHome::tmp()}) {
        QFileInfo info(sub);
        EXPECT_TRUE(info.isDir()) << sub.toStdString();
        // The mask picks out the group and other bits that must be off; owner bits are left out of
        // the comparison.
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0);
    }
    EXPECT_EQ(AppHome::resolve("Library/appdata/chatbuffer"), home() + "/Library/appdata/chatbuffer");
}

TEST_F(FoundationTest, EveryFolderOfTheHomeIsOwnerOnly)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // On Unix, Qt reports the current user's rights in the User flags beside the Owner ones. They
    // are masked off here so that the result can be compared with ownerOnly exactly.
    auto mode = [](const QString& p) {
        return QFileInfo(p).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    // Parents made on the way, and an existing folder of the home left 0755.
    ASSERT_TRUE(QDir().mkpath(home() + "/Library/Old"));
    QFile::setPermissions(home() + "/Library/Old", ownerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    ASSERT_TRUE(AppHome::ensureDir(AppHome::resolve("Library/Application Support/SchoolHome")));
    // Library/Old lies on the way to the new folders, so ensureDir must tighten its 0755 to 0700
    // as well as create the two below it.
    ASSERT_TRUE(AppHome::ensureDir(AppHome::resolve("Library/Old/deeper/still")));
    for (const char* sub : {"Library/Application Support", "Library/Application Support/SchoolHome", "Library/Old",
                            "Library/Old/deeper", "Library/Old/deeper/still"})
        EXPECT_EQ(mode(AppHome::resolve(sub)), ownerOnly) << sub;

    // Outside the home only the folders it makes are changed.
    QTemporaryDir outside;
    // Gives the outside folder 0705, so that a change made to it by ensureDir would show in the
    // last check.
    QFile::setPermissions(outside.path(), ownerOnly | QFile::ReadOther | QFile::ExeOther);
    ASSERT_TRUE(AppHome::ensureDir(outside.path() + "/a/b"));
    EXPECT_EQ(mode(outside.path() + "/a"), ownerOnly);
    EXPECT_TRUE(QFileInfo(outside.path()).permissions() & QFile::ReadOther);

    // A file in the way is reported.
    QFile blocker(AppHome::resolve("tmp/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // tmp/file is a plain file, so no folder can be made below it; the call must return false.
    EXPECT_FALSE(AppHome::ensureDir(AppHome::resolve("tmp/file/sub")));
}

// Both spellings of the option are covered, as two arguments and joined by "=". The second call
// also puts the first root back.
TEST_F(FoundationTest, AppHomeFromOption)
{
    const QString before = AppHome::root();
    AppHome::configure({"app", "--home", home() + "/other"});
    EXPECT_EQ(AppHome::root(), before + "/other");
    AppHome::configure({"app", "--home=" + before});
    EXPECT_EQ(AppHome::root(), before);
}

struct DescribeCase {
    QVariant value;
    const char* text;
};

// An invalid variant and a null string both give "(null)", while a string that is empty but not
// null stays empty. Booleans print as 1 and 0.
TEST_F(FoundationTest, DescribeFormatsLikePercentAt)
{
    const DescribeCase cases[] = {
        {QVariant(), "(null)"},
        {QVariant(QString()), "(null)"},
        {QVariant(QString("")), ""},
        {QVariant(12), "12"},
        {QVariant(qint64(-3)), "-3"},
        {QVariant(true), "1"},
        {QVariant(false), "0"},
        {QVariant(QString("中文")), "中文"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.value), QString::fromUtf8(c.text));
}

TEST_F(FoundationTest, StringWithFormat)
{
    EXPECT_EQ(stringWithFormat("%@_apply_unread", {QString("u1")}), "u1_apply_unread");
    EXPECT_EQ(stringWithFormat("result = %@", {QVariant()}), "result = (null)");
    // Three arguments serve three conversions, since "%%" prints a percent sign without taking
    // one; 2.0 with two decimals becomes 2.00.
    EXPECT_EQ(stringWithFormat("%d/%ld %0.2f%%", {3, qint64(4), 2.0}), "3/4 2.00%");
    EXPECT_EQ(stringWithFormat("%03d", {7}), "007");
}

TEST_F(FoundationTest, FileCredentialStoreIsOwnerOnly)
{
    const QString path = home() + "/Library/cred.cbor";
    auto store = CredentialStore::fileStore(path);
    // A null string stands for "no password stored": it is returned before the first write and
    // again after the delete.
    EXPECT_TRUE(store->readPassword("login_pwd").isNull());
    ASSERT_TRUE(store->writePassword("login_pwd", "s3cret"));
    EXPECT_EQ(store->readPassword("login_pwd"), "s3cret");
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    ASSERT_TRUE(store->deletePassword("login_pwd"));
    EXPECT_TRUE(store->readPassword("login_pwd").isNull());
}

TEST_F(FoundationTest, SharedCredentialStoreLogsItsBackendOnce)
{
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    CredentialStore::shared();
    CredentialStore::shared();
    // Two calls to shared() must leave one line in the log, so a repeated call may not announce
    // the backend again.
    EXPECT_EQ(logLines().filter("credentials: using").size(), 1);
    qunsetenv("SCHOOLHOME_CREDENTIALS");
}

TEST_F(FoundationTest, StringsFallBackToKeyAndAcceptOverrides)
{
    // With no translation the key itself comes back, or the second argument where one is given.
    EXPECT_EQ(Strings::localized("no.such.key"), "no.such.key");
    EXPECT_EQ(Strings::localized("no.such.key", "默认"), "默认");
    Strings::set("hello", "你好");
    EXPECT_EQ(Strings::localized("hello"), "你好");
}

TEST_F(FoundationTest, BundleAndDevice)
{
    EXPECT_FALSE(Bundle::shortVersion().isEmpty());
    EXPECT_TRUE(Bundle::infoValue("NoSuchKey").isNull());
    const QString id = Device::identifierForVendor();
    // Asked twice, the identifier must be the same, so it cannot be generated afresh for a call.
    EXPECT_EQ(Device::identifierForVendor(), id);
    EXPECT_EQ(Device::model(), "iPhone");
}

TEST_F(FoundationTest, DeviceReportsAPhoneSystemAndAValidLanguageList)
{
    // Phone-like defaults, not the desktop's kernel.
    qunsetenv("SCHOOLHOME_SYSTEM_VERSION");
    EXPECT_EQ(Device::systemName(), "iOS");
    EXPECT_EQ(Device::systemVersion(), "8.1");
    qputenv("SCHOOLHOME_SYSTEM_VERSION", "9.3");
    EXPECT_EQ(Device::systemVersion(), "9.3");
    // Set while the variable still says 9.3, which shows that the value set in code wins over the
    // environment. A null string withdraws it, and with the variable gone too the default 8.1
    // returns.
    Device::setSystemVersion("7.1");
    EXPECT_EQ(Device::systemVersion(), "7.1");
    Device::setSystemVersion(QString());
    qunsetenv("SCHOOLHOME_SYSTEM_VERSION");
    EXPECT_EQ(Device::systemVersion(), "8.1");

    // C, POSIX and C.UTF-8 name no language and are replaced by zh-Hans, which is also the answer
    // to an empty list. The replacement is not repeated if zh-Hans is already there: zh-Hans and C
    // give one entry. Lists of real languages pass through unchanged.
    struct {
        QStringList system;
        QStringList preferred;
    } cases[] = {
        {{"C"}, {"zh-Hans"}},
        {{"POSIX"}, {"zh-Hans"}},
        {{"C.UTF-8"}, {"zh-Hans"}},
        {{}, {"zh-Hans"}},
        {{"en-US", "C"}, {"en-US", "zh-Hans"}},
        {{"zh-Hans", "C"}, {"zh-Hans"}},
        {{"zh-Hans-CN", "zh-CN"}, {"zh-Hans-CN", "zh-CN"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Device::preferredLanguages(c.system), c.preferred) << c.system.join(',').toStdString();
    EXPECT_FALSE(Device::preferredLanguages().contains("C"));
}

TEST_F(FoundationTest, ModulesThatCannotBeLoadedAreNullWithTheReason)
{
    // A missing file, and a file that is no plugin, named through the
    // module's environment variable; the answer is remembered.
    QString error;
    EXPECT_EQ(platform::loadModuleObject(QStringLiteral("nosuchmodule"), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("schoolhome_nosuchmodule.so"))) << qPrintable(error);

    const QString notAPlugin = home() + QStringLiteral("/schoolhome_broken.so");
    QFile f(notAPlugin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an ELF file");
    f.close();
    // The variable's name is built from the module name in capitals, SCHOOLHOME_BROKEN_PLUGIN for
    // "broken", and its value is used as the path unchanged.
    qputenv("SCHOOLHOME_BROKEN_PLUGIN", notAPlugin.toUtf8());
    EXPECT_EQ(platform::modulePath(QStringLiteral("broken")), notAPlugin);
    error.clear();
    EXPECT_EQ(platform::loadModule<QObject>(QStringLiteral("broken"), &error), nullptr);
    EXPECT_TRUE(error.contains(notAPlugin)) << qPrintable(error);
    // Removed before the second load: a fresh attempt would look elsewhere and name another path,
    // so an equal error text shows that the first answer was kept.
    qunsetenv("SCHOOLHOME_BROKEN_PLUGIN");
    QString again;
    EXPECT_EQ(platform::loadModuleObject(QStringLiteral("broken"), &again), nullptr);
    EXPECT_EQ(again, error);
}

TEST_F(FoundationTest, ReplacedFilesAreWholeOwnerOnlyAndLeaveNoTemporaries)
{
    const QString dir = home() + QStringLiteral("/Library/replace");
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/state.json");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Longer than the new contents, so that writing over the file without truncating it would
    // leave a tail behind.
    old.write("old and much longer contents");
    old.close();
    // The old file can be read by group and others; the replacement must not take over those
    // rights.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    ASSERT_TRUE(platform::replaceFileContents(path, "new"));
    // The contents and permissions are checked after this wait, so that file work still pending
    // cannot affect them.
    platform::waitForFileWrites();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("new"));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("state.json")});

    // A folder that is not there: a failure, and nothing written.
    EXPECT_FALSE(platform::replaceFileContents(dir + QStringLiteral("/missing/x.json"), "x"));
}
