/*
 * Checks that a crash of the process ends up as a record in the user defaults. Real crashes happen
 * in a forked child, so the test process survives to look at what was left behind. Parent and
 * child share only what is on disk, so the defaults are written out before the fork and reset
 * after the wait. An uncaught exception is stored by the dying child itself, while a fatal signal
 * leaves a pending file that the next install() turns into a record.
 */
#include "support/AppTest.h"

#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/crash/CrashRecorder.h"

#include <QFile>

#include <csignal>
#include <stdexcept>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

class CrashRecorderTest : public testsupport::AppTest {
protected:
    void TearDown() override
    {
        // Two tests install the recorder in the test process itself, so it has to come off again
        // before the next test runs.
        CrashRecorder::uninstall();
        AppTest::TearDown();
    }

    // Runs `crash` in a child process with the recorder installed; returns its
    // wait status.
    int inChild(const std::function<void()>& crash)
    {
        UserDefaults::standard().synchronize();
        const pid_t pid = fork();
        if (pid == 0) {
            CrashRecorder::install();
            crash();
            // Reached only when crash() returns. _exit skips the exit handlers and the rest of the
            // test run the child inherited, and the normal exit makes the WIFSIGNALED assertions
            // fail.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // The child changed its own copy of memory, so the parent must drop its defaults object to
        // see what the child stored.
        UserDefaults::resetStandard();
        return status;
    }
};

TEST_F(CrashRecorderTest, UserIdOfTheRecordByStoredValue)
{
    struct Case {
        QVariant stored;
        // An invalid QVariant, meaning no value, gives "0", but a stored empty string stays empty.
        const char* userId;
    } cases[] = {{QVariant(), "0"}, {QVariant(QString("")), ""}, {QVariant(QString("312")), "312"}};
    for (const Case& c : cases) {
        UserDefaults::standard().setObject(c.stored, "userid");
        EXPECT_EQ(CrashRecorder::crashDictionary({"r", "n"}).value("userId").toString(), c.userId);
    }
}

TEST_F(CrashRecorderTest, RecordHoldsTheReasonNameAndDeviceData)
{
    const QVariantMap dic = CrashRecorder::crashDictionary({"boom", "std::runtime_error"});
    EXPECT_EQ(dic.value("crashInfo").toString(), "CrashReason:boom\nCrashName:std::runtime_error");
    EXPECT_EQ(dic.value("appVersion").toString(), Bundle::bundleVersion());
    EXPECT_EQ(dic.value("deviceManufacturer").toString(), Device::model());
    EXPECT_EQ(dic.value("phoneType").toString(), "1");
    EXPECT_EQ(dic.value("systemName").toString(), "2");
    EXPECT_EQ(dic.value("systemVersion").toString(), Device::systemVersion());
    EXPECT_FALSE(dic.value("deviceModel").toString().isEmpty());
}

TEST_F(CrashRecorderTest, UncaughtExceptionIsRecordedBeforeTheProcessEnds)
{
    UserDefaults::standard().setString("312", "userid");
    // Thrown on a worker thread, where nothing catches it (the test framework would).
    const int status = inChild([] { std::thread([] { throw std::runtime_error("bad reply"); }).join(); });
    ASSERT_TRUE(WIFSIGNALED(status));
    // An exception that leaves a thread ends in std::terminate, which aborts, hence SIGABRT.
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    UserDefaults& d = UserDefaults::standard();
    const QVariantMap dic = d.dictionaryForKey("CRASHDIC");
    EXPECT_EQ(dic.value("crashInfo").toString(), "CrashReason:bad reply\nCrashName:std::runtime_error");
    EXPECT_EQ(dic.value("userId").toString(), "312");
    EXPECT_EQ(d.stringForKey("ISPOSTED"), "NO");
    // The abort that follows is not recorded a second time.
    EXPECT_FALSE(QFile::exists(CrashRecorder::pendingSignalPath()));
}

TEST_F(CrashRecorderTest, FatalSignalIsFoldedIntoARecordAtTheNextStart)
{
    const int status = inChild([] { std::raise(SIGSEGV); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    ASSERT_TRUE(QFile::exists(CrashRecorder::pendingSignalPath()));
    EXPECT_FALSE(UserDefaults::standard().contains("CRASHDIC"));

    CrashRecorder::install();
    EXPECT_FALSE(QFile::exists(CrashRecorder::pendingSignalPath()));
    const QVariantMap dic = UserDefaults::standard().dictionaryForKey("CRASHDIC");
    EXPECT_EQ(dic.value("crashInfo").toString(), "CrashReason:signal 11\nCrashName:SIGSEGV");
    EXPECT_EQ(dic.value("userId").toString(), "0");
    EXPECT_EQ(UserDefaults::standard().stringForKey("ISPOSTED"), "NO");
}

TEST_F(CrashRecorderTest, ShellHandlerReceivesTheRecord)
{
    CrashRecord seen;
    QFile f(CrashRecorder::pendingSignalPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The pending file holds the signal number as text. 7 is SIGBUS on Linux, so the expected name
    // depends on that platform's numbering.
    f.write("7\n");
    f.close();
    // The record is handed over during install() itself, and a given handler takes the place of
    // storing under CRASHDIC.
    CrashRecorder::install([&](const CrashRecord& r) { seen = r; });
    EXPECT_EQ(seen.name, "SIGBUS");
    EXPECT_FALSE(UserDefaults::standard().contains("CRASHDIC"));
}

} // namespace
