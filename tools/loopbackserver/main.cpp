// The loopback stand-in of the platform server (see README.md).
#include "core/ContactsState.h"
#include "core/LoopbackServer.h"

#include <QFile>
#include <QJsonDocument>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("loopbackserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Answers the platform server's POST paths from fixture files."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("fixtures"), QStringLiteral("Folder of <path>.json fixtures."), QStringLiteral("dir")});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."), QStringLiteral("port"), QStringLiteral("8080")});
    parser.addOption({QStringLiteral("bind"), QStringLiteral("Loopback address to bind."), QStringLiteral("address"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("record"), QStringLiteral("Append every request as a JSON line to this file."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("contacts"),
                      QStringLiteral("Answer the contact and chat-group paths from a state seeded by this JSON file."),
                      QStringLiteral("file")});
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);
    loopback::LoopbackServer server;
    if (parser.isSet(QStringLiteral("fixtures"))) {
        QString error;
        const int n = server.loadFixtures(parser.value(QStringLiteral("fixtures")), &error);
        if (!error.isEmpty())
            err << "fixture problem: " << error << Qt::endl;
        out << "loaded " << n << " fixtures" << Qt::endl;
    }
    loopback::ContactsState contacts;
    if (parser.isSet(QStringLiteral("contacts"))) {
        QFile seed(parser.value(QStringLiteral("contacts")));
        if (!seed.open(QIODevice::ReadOnly)) {
            err << "cannot read " << seed.fileName() << Qt::endl;
            return 2;
        }
        contacts.load(QJsonDocument::fromJson(seed.readAll()).object());
        contacts.install(server);
        out << "contacts state from " << seed.fileName() << Qt::endl;
    }
    if (parser.isSet(QStringLiteral("record")))
        server.setRecordFile(parser.value(QStringLiteral("record")));
    bool ok = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
    if (!ok || port > 65535) {
        err << "bad port" << Qt::endl;
        return 2;
    }
    if (!server.listen(parser.value(QStringLiteral("bind")), quint16(port))) {
        err << "cannot listen on " << parser.value(QStringLiteral("bind")) << ":" << port
            << " (only loopback addresses are allowed)" << Qt::endl;
        return 1;
    }
    out << "listening on http://" << parser.value(QStringLiteral("bind")) << ":" << server.port() << "/" << Qt::endl;
    return app.exec();
}
