#include "ProsodyServer.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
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

bool accepts(int port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    const bool ok = s.waitForConnected(200);
    s.abort();
    return ok;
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
    stop();
    dir_ = std::make_unique<QTemporaryDir>();
    c2sPort_ = freePort();
    httpPort_ = freePort();
    if (!dir_->isValid() || c2sPort_ == 0 || httpPort_ == 0 || c2sPort_ == httpPort_) {
        error_ = QStringLiteral("no temporary folder or free port");
        return false;
    }
    const QString script = QStringLiteral(SCHOOLHOME_SOURCE_DIR "/tools/prosody/start");
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(dir_->path() + QStringLiteral("/console.log"));
    // The server must not outlive this program, even when it crashes.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_->start(QStringLiteral("bash"),
                    {script, QStringLiteral("--dir"), dir_->path(), QStringLiteral("--c2s-port"),
                     QString::number(c2sPort_), QStringLiteral("--http-port"), QString::number(httpPort_),
                     QStringLiteral("--storage"), QStringLiteral("memory"), QStringLiteral("--log"),
                     dir_->path() + QStringLiteral("/prosody.log")});
    if (!process_->waitForStarted(5000)) {
        error_ = QStringLiteral("prosody did not start: %1").arg(process_->errorString());
        return false;
    }
    // Ready when both ports answer.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (process_->state() != QProcess::Running)
            break;
        if (accepts(c2sPort_) && accepts(httpPort_))
            return true;
        QThread::msleep(20);
    }
    QFile log(dir_->path() + QStringLiteral("/prosody.log"));
    log.open(QIODevice::ReadOnly);
    error_ = QStringLiteral("prosody is not answering: %1").arg(QString::fromUtf8(log.readAll().right(2000)));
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

QString ProsodyServer::freshName(const QString& prefix)
{
    static int counter = 0;
    return QStringLiteral("%1%2x%3").arg(prefix).arg(QCoreApplication::applicationPid()).arg(++counter);
}

} // namespace testsupport
