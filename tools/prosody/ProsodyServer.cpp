#include "ProsodyServer.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

namespace testsupport {

namespace {

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

//! Whether process `pid` itself holds a listening TCP socket on `port`. A
//! connection that is accepted on the port proves nothing: while another
//! program's server holds it, the one started here has lost it.
bool listensOn(qint64 pid, int port)
{
    QSet<QByteArray> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // the header
        while (!f.atEnd()) {
            // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
            const QList<QByteArray> cols = f.readLine().simplified().split(' ');
            if (cols.size() < 10 || cols[3] != "0A") // 0A: LISTEN
                continue;
            bool ok = false;
            const int local = cols[1].mid(cols[1].lastIndexOf(':') + 1).toInt(&ok, 16);
            if (ok && local == port)
                inodes.insert("socket:[" + cols[9] + "]");
        }
    }
    if (inodes.isEmpty() || pid <= 0)
        return false;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[128];
        const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), target, sizeof target - 1);
        if (n > 0 && inodes.contains(QByteArray(target, int(n))))
            return true;
    }
    return false;
}

ProsodyServer* instance = nullptr;

void stopAtExit()
{
    if (instance)
        instance->stop();
}

} // namespace

ProsodyServer& ProsodyServer::shared()
{
    static ProsodyServer* server = [] {
        auto* s = new ProsodyServer();
        instance = s;
        std::atexit(&stopAtExit);
        return s;
    }();
    return *server;
}

ProsodyServer::~ProsodyServer()
{
    stop();
}

bool ProsodyServer::isRunning() const
{
    return process_ && process_->state() == QProcess::Running;
}

qint64 ProsodyServer::pid() const
{
    return process_ ? process_->processId() : 0;
}

bool ProsodyServer::ensureRunning()
{
    if (isRunning())
        return true;
    // A port found free may be taken by another program before the server
    // binds it (many test programs start servers at once): the server then
    // runs without it, and it starts again on other ports.
    for (int attempt = 0; attempt < 5; ++attempt) {
        bool portTaken = false;
        if (start(portTaken))
            return true;
        if (!portTaken)
            return false;
    }
    return false;
}

bool ProsodyServer::start(bool& portTaken)
{
    stop();
    dir_ = std::make_unique<QTemporaryDir>();
    c2sPort_ = freePort();
    httpPort_ = freePort();
    if (!dir_->isValid() || c2sPort_ == 0 || httpPort_ == 0 || c2sPort_ == httpPort_) {
        error_ = QStringLiteral("no temporary folder or free port");
        portTaken = c2sPort_ != 0 && c2sPort_ == httpPort_;
        return false;
    }
    const QString script = QStringLiteral(SCHOOLHOME_SOURCE_DIR "/tools/prosody/start");
    const QString logPath = dir_->path() + QStringLiteral("/prosody.log");
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(dir_->path() + QStringLiteral("/console.log"));
    // The server must not outlive this program, even when it crashes.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_->start(QStringLiteral("bash"),
                    {script, QStringLiteral("--dir"), dir_->path(), QStringLiteral("--c2s-port"),
                     QString::number(c2sPort_), QStringLiteral("--http-port"), QString::number(httpPort_),
                     QStringLiteral("--storage"), QStringLiteral("memory"), QStringLiteral("--log"), logPath});
    if (!process_->waitForStarted(5000)) {
        error_ = QStringLiteral("prosody did not start: %1").arg(process_->errorString());
        return false;
    }
    // Ready when the server itself listens on both ports (the start script
    // execs it: same process).
    auto logText = [&] {
        QFile log(logPath);
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    // Generous: on a machine loaded with other test programs the server's
    // start (Lua, its modules) has been seen to take over 15 s.
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (process_->state() != QProcess::Running)
            break;
        if (listensOn(process_->processId(), c2sPort_) && listensOn(process_->processId(), httpPort_))
            return true;
        if (logText().contains(QLatin1String("Failed to open server port"))) {
            portTaken = true;
            break;
        }
        QThread::msleep(20);
    }
    error_ = QStringLiteral("prosody is not answering: %1").arg(logText().right(2000));
    stop();
    return false;
}

void ProsodyServer::stop()
{
    if (process_) {
        if (process_->state() != QProcess::NotRunning) {
            ::kill(pid_t(process_->processId()), SIGKILL);
            process_->waitForFinished(3000);
        }
        process_.reset();
    }
    dir_.reset();
}

namespace {
QString nameScope;
int namesInScope = 0;
} // namespace

QString ProsodyServer::freshName(const QString& prefix)
{
    const QString scope = nameScope.isEmpty() ? QString::number(QCoreApplication::applicationPid()) : nameScope;
    return QStringLiteral("%1%2x%3").arg(prefix, scope).arg(++namesInScope);
}

void ProsodyServer::setNameScope(const QString& scope)
{
    nameScope = scope;
    namesInScope = 0;
}

} // namespace testsupport
