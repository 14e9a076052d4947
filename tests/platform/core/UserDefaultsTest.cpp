/*
 * Checks what the preferences store keeps across a reopen, when it writes its file and how it
 * copes with a damaged one. Setters change the values in memory; synchronize writes them at once,
 * otherwise the next turn of the main loop does. resetStandard drops the shared instance, so the
 * next call to standard reads the file again, and references taken before it must not be used
 * afterwards.
 */
#include "platform/core/AppHome.h"
#include "platform/core/UserDefaults.h"
#include "support/AppTest.h"

#include <QFile>
#include <QFileInfo>

using namespace platform;

class UserDefaultsTest : public testsupport::AppTest {};

TEST_F(UserDefaultsTest, TypedValuesSurviveReopen)
{
    {
        auto& d = UserDefaults::standard();
        d.setString("abc", "text");
        d.setString("", "empty");
        d.setInteger(42, "int");
        d.setBool(true, "flag");
        d.setDouble(2.5, "double");
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        d.setObject(QByteArray("\x00\x01", 2), "bytes");
        d.setObject(QVariantList{"a", 1, QVariantMap{{"k", ""}}}, "list");
        ASSERT_TRUE(d.synchronize());
    }
    UserDefaults::resetStandard();
    auto& d = UserDefaults::standard();
    EXPECT_EQ(d.stringForKey("text"), "abc");
    // Empty and missing texts must stay distinct: a stored "" comes back empty but not null, a
    // missing key comes back null. The same holds for the text nested in the list below.
    EXPECT_FALSE(d.stringForKey("empty").isNull());
    EXPECT_TRUE(d.stringForKey("empty").isEmpty());
    EXPECT_TRUE(d.stringForKey("missing").isNull());
    EXPECT_EQ(d.integerForKey("int"), 42);
    EXPECT_TRUE(d.boolForKey("flag"));
    EXPECT_DOUBLE_EQ(d.doubleForKey("double"), 2.5);
    EXPECT_EQ(d.dataForKey("bytes"), QByteArray("\x00\x01", 2));
    const QVariantList list = d.arrayForKey("list");
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1].toLongLong(), 1);
    EXPECT_FALSE(list[2].toMap().value("k").toString().isNull());
}

TEST_F(UserDefaultsTest, NullTextOrRemoveDeletesKey)
{
    auto& d = UserDefaults::standard();
    d.setString("x", "a");
    // A null text removes the key, whereas an empty one would be stored as a value.
    d.setString(QString(), "a");
    EXPECT_FALSE(d.contains("a"));
    d.setString("x", "b");
    d.removeObjectForKey("b");
    EXPECT_TRUE(d.stringForKey("b").isNull());
}

TEST_F(UserDefaultsTest, ChangesAreWrittenAtNextTurnOfTheLoop)
{
    UserDefaults::standard().setString("v", "k");
    const QString path = UserDefaults::standard().filePath();
    // No synchronize here: the write that the setter put off must happen in this turn of the loop.
    drain();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
}

TEST_F(UserDefaultsTest, TheSameValueAgainWritesNothing)
{
    UserDefaults d(home() + "/Library/Preferences/defaults.cbor");
    d.setString("NO", "checkuserpassword");
    d.setInteger(3, "schoolinfolist");
    ASSERT_TRUE(d.synchronize());
    // With the file gone, its return is the sign that a later synchronize really wrote something.
    ASSERT_TRUE(QFile::remove(d.filePath()));
    d.setString("NO", "checkuserpassword");
    d.setInteger(3, "schoolinfolist");
    EXPECT_TRUE(d.synchronize());
    EXPECT_FALSE(QFile::exists(d.filePath())); // nothing changed, nothing written
    d.setString("", "checkuserpassword"); // an empty text is a change
    EXPECT_TRUE(d.synchronize());
    EXPECT_TRUE(QFile::exists(d.filePath()));
}

TEST_F(UserDefaultsTest, CrashMidWriteKeepsThePreviousFile)
{
    auto& d = UserDefaults::standard();
    d.setString("kept", "k");
    ASSERT_TRUE(d.synchronize());
    const QString path = d.filePath();
    const QByteArray good = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    // A writer killed mid-write leaves only its temporary file behind.
    QFile partial(path + ".tmp-crash");
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    // Half of a valid file under a name that starts with the real path: reopening must neither
    // read it nor take it for the store.
    partial.write(good.left(good.size() / 2));
    partial.close();

    UserDefaults::resetStandard();
    EXPECT_EQ(UserDefaults::standard().stringForKey("k"), "kept");
}

TEST_F(UserDefaultsTest, CorruptFileIsSetAsideNotFatal)
{
    const QString path = AppHome::library() + "/Preferences/defaults.cbor";
    AppHome::ensureDir(AppHome::library() + "/Preferences");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xff\x00garbage-not-cbor");
    f.close();

    UserDefaults::resetStandard();
    auto& d = UserDefaults::standard();
    EXPECT_TRUE(d.keys().isEmpty());
    // The damaged file is moved to another path and kept, and the store starts empty.
    EXPECT_FALSE(d.setAsidePath().isEmpty());
    EXPECT_TRUE(QFile::exists(d.setAsidePath()));
    EXPECT_TRUE(logged("unreadable"));
    d.setString("fresh", "k");
    // The store must remain writable after the damaged file was set aside.
    EXPECT_TRUE(d.synchronize());
}
