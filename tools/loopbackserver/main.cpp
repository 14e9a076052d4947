// The loopback stand-in of the platform server (see README.md).
#include "core/AccountsState.h"
#include "core/ClassCircleState.h"
#include "core/ClassesState.h"
#include "core/VotesState.h"
#include "core/ContactsState.h"
#include "core/LoopbackServer.h"

#include <QFile>
#include <QJsonDocument>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

// Reads the options, fills the server with fixtures and the chosen states, and only then listens,
// so the first request already finds everything in place. The exit code is 2 for an unreadable
// seed file or a bad port and 1 when listening is refused; otherwise it is that of the event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("loopbackserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Answers the platform server's POST paths from fixture files."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("fixtures"), QStringLiteral("Folder of <path>.json fixtures."), QStringLiteral("dir")});
    // The default is text like any option value, so leaving the option out goes through the same
    // number check below.
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."), QStringLiteral("port"), QStringLiteral("8080")});
    parser.addOption({QStringLiteral("bind"), QStringLiteral("Loopback address to bind."), QStringLiteral("address"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("record"), QStringLiteral("Append every request as a JSON line to this file."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("contacts"),
                      QStringLiteral("Answer the contact and chat-group paths from a state seeded by this JSON file."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("accounts"),
                      QStringLiteral("Remember registrations and reset passwords for the run; the login fixture's "
                                     "accounts seeded from this JSON file."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("classcircle"),
                      QStringLiteral("Keep the run's likes, comments and favourites of the class circle over the "
                                     "fixtures' posts; the members' names seeded from this JSON file."),
                      QStringLiteral("file")});
    // This option and the votes one name no value, which makes them plain switches: these states
    // start empty and need no seed file.
    parser.addOption({QStringLiteral("classes"),
                      QStringLiteral("Keep the run's joined and left classes, class passwords and bound children "
                                     "over the fixtures.")});
    parser.addOption({QStringLiteral("votes"), QStringLiteral("Keep the run's ballots over the fixtures.")});
    // Ends the process itself after --help or on an unknown option, so the code below sees only
    // options declared above.
    parser.process(app);

    QTextStream err(stderr);
    QTextStream out(stdout);
    loopback::LoopbackServer server;
    // Its own process: a large fixture is written out once and served as it is.
    server.keepWrittenBodies(true);
    if (parser.isSet(QStringLiteral("fixtures"))) {
        QString error;
        // A fixture problem is reported but does not stop the start; the server goes on with what
        // was loaded.
        const int n = server.loadFixtures(parser.value(QStringLiteral("fixtures")), &error);
        if (!error.isEmpty())
            err << "fixture problem: " << error << Qt::endl;
        out << "loaded " << n << " fixtures" << Qt::endl;
    }
    // A state seeded from the JSON file an option names, answering before or
    // beside the fixtures.
    const auto seedState = [&](const QString& option, auto& state) {
        // An option that was not given counts as success, so the caller stops only on a seed file
        // that cannot be opened. The auto parameter lets one lambda serve every state type that
        // has load() and install().
        if (!parser.isSet(option))
            return true;
        QFile seed(parser.value(option));
        if (!seed.open(QIODevice::ReadOnly)) {
            err << "cannot read " << seed.fileName() << Qt::endl;
            return false;
        }
        // Content that is not valid JSON, or whose top level is not an object, turns into an empty
        // object here, so the state is installed without seed data and no error is printed.
        state.load(QJsonDocument::fromJson(seed.readAll()).object());
        state.install(server);
        out << option << " state from " << seed.fileName() << Qt::endl;
        return true;
    };
    loopback::ContactsState contacts;
    loopback::AccountsState accounts;
    loopback::ClassCircleState classCircle;
    // The first failure ends the chain, so only one unreadable file is reported per start.
    if (!seedState(QStringLiteral("contacts"), contacts) || !seedState(QStringLiteral("accounts"), accounts)
        || !seedState(QStringLiteral("classcircle"), classCircle))
        return 2;
    loopback::ClassesState classes;
    if (parser.isSet(QStringLiteral("classes"))) {
        classes.install(server);
        out << "classes state" << Qt::endl;
    }
    loopback::VotesState votes;
    if (parser.isSet(QStringLiteral("votes"))) {
        votes.install(server);
        out << "votes state" << Qt::endl;
    }
    // Set before listening, so that recording covers the run from its first request.
    if (parser.isSet(QStringLiteral("record")))
        server.setRecordFile(parser.value(QStringLiteral("record")));
    bool ok = false;
    // toUInt refuses text and negative numbers through ok. The upper bound is needed because the
    // cast to quint16 below would wrap: 70000 would become port 4464, and 65536 would become 0,
    // which means any free port.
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
    // Prints the port the server really has, which differs from the option when that was 0.
    // Qt::endl flushes, so a program reading this output through a pipe gets the line at once.
    out << "listening on http://" << parser.value(QStringLiteral("bind")) << ":" << server.port() << "/" << Qt::endl;
    return app.exec();
}
