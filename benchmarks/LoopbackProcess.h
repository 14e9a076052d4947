#pragma once
// The loopback platform server in a process of its own, over a folder of
// fixtures the benchmark writes, so serving a large reply costs the measured
// process nothing. The server client is pointed at it.
#include "serverclient/http/ServerConfig.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace bench {

class LoopbackProcess {
public:
    //! Writes one fixture (`getsmsreceivelist.json` answers that path).
    void write(const QString& name, const QByteArray& data)
    {
        QFile f(QDir(fixtures.path()).filePath(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write a fixture");
    }
    //! Copies every fixture of a folder.
    void copyFrom(const QString& dir)
    {
        for (const QString& name : QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files)) {
            QFile f(QDir(dir).filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                qFatal("cannot read a fixture");
            write(name, f.readAll());
        }
    }
    //! Starts the server over the fixtures written so far.
    void start(const QString& program)
    {
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(program, {"--fixtures", fixtures.path(), "--port", "0"});
        QByteArray line;
        QElapsedTimer t;
        t.start();
        while (!line.contains("listening on") && t.elapsed() < 10000) {
            server.waitForReadyRead(100);
            line += server.readAll();
        }
        const int at = line.indexOf("http://");
        if (at < 0)
            qFatal("the loopback server did not start");
        serverclient::ServerConfig::setBaseUrl(QUrl(QString::fromUtf8(line.mid(at).trimmed())));
    }
    ~LoopbackProcess()
    {
        server.terminate();
        server.waitForFinished(5000);
    }

    QTemporaryDir fixtures;
    QProcess server;
};

//! A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unreadable.
inline qint64 statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray want = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(want))
            return line.mid(want.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace bench
