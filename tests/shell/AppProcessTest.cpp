// The real program, launched in a child process and asked to quit the ways a
// desktop user does.
#include <QByteArray>
#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/HomeFiles.h"

#include <csignal>
#include <sys/stat.h>

namespace {

struct Quit {
    const char* name;
    int signal;
};

class AppProcess : public ::testing::TestWithParam<Quit> {};

void PrintTo(const Quit& quit, std::ostream* os) { *os << quit.name; }

//! Reads the child's output until `needle` shows up (or the child ends).
bool readUntil(QProcess& p, const QByteArray& needle, QByteArray& seen)
{
    while (!seen.contains(needle)) {
        if (p.state() != QProcess::Running || !p.waitForReadyRead(60000))
            return seen.contains(needle);
        seen += p.readAll();
    }
    return true;
}

TEST_P(AppProcess, SignalQuitsInOrderWithStatusZero)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SCHOOLHOME_FIRST_FRAME_MARK", "1");
    env.insert("SCHOOLHOME_CREDENTIALS", "file");
    env.insert("SCHOOLHOME_SERVER", "http://127.0.0.1:9/"); // nothing answers: the launch stays offline
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    // SCHOOLHOME_APP_UNDER_TEST runs another build of the program (the
    // sanitizer build) through the same checks.
    const QString program = qEnvironmentVariableIsEmpty("SCHOOLHOME_APP_UNDER_TEST")
                                ? QStringLiteral(SCHOOLHOME_APP_PATH)
                                : qEnvironmentVariable("SCHOOLHOME_APP_UNDER_TEST");
    // Started with the usual umask of a desktop session: the program makes
    // its home owner-only all the same.
    const mode_t umask = ::umask(022);
    app.start(program, {"--home", home.path()});
    ::umask(umask);
    ASSERT_TRUE(app.waitForStarted(30000));

    QByteArray err;
    ASSERT_TRUE(readUntil(app, "first frame", err)) << err.toStdString();
    ::kill(pid_t(app.processId()), GetParam().signal);
    ASSERT_TRUE(app.waitForFinished(60000));
    err += app.readAll();

    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(app.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("quitting")) << err.toStdString();
    EXPECT_FALSE(err.contains("runtime error")) << err.toStdString();
    EXPECT_FALSE(err.contains("Sanitizer")) << err.toStdString();

    // The stores were closed: SQLite folds and removes the log of a WAL file
    // when its last connection closes.
    const QString store = home.path() + "/Library/Application Support/SchoolHome/Quvela.sqlite";
    EXPECT_TRUE(QFileInfo::exists(store));
    EXPECT_FALSE(QFileInfo::exists(store + "-wal"));
    // The user defaults are on disk and readable.
    QFile defaults(home.path() + "/Library/Preferences/defaults.cbor");
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    const QCborValue value = QCborValue::fromCbor(defaults.readAll());
    EXPECT_EQ(value.toMap().value(QStringLiteral("login_type")).toString(), QStringLiteral("login"));
    EXPECT_EQ(testsupport::entriesNotOwnerOnly(home.path()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Signals, AppProcess,
                         ::testing::Values(Quit{"SIGTERM", SIGTERM}, Quit{"SIGINT", SIGINT}),
                         [](const ::testing::TestParamInfo<Quit>& info) { return std::string(info.param.name); });

} // namespace
