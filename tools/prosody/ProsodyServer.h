#pragma once

#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace testsupport {

//! A private Prosody for the test program: own config, data folder and pid
//! file in a temporary folder, loopback ports picked by the kernel, in-memory
//! storage. Started on first use, one per test program, and stopped when the
//! program ends, however it ends (the server dies with its parent).
class ProsodyServer {
public:
    static ProsodyServer& shared();
    ~ProsodyServer();

    //! Starts the server unless it runs; false (with the reason in error())
    //! when it cannot start.
    bool ensureRunning();
    void stop();
    bool isRunning() const;
    QString error() const { return error_; }

    int c2sPort() const { return c2sPort_; }
    int httpPort() const { return httpPort_; }
    QString domain() const { return QStringLiteral("im.schoolhome.test"); }
    QString groupDomain() const { return QStringLiteral("groups.im.schoolhome.test"); }
    qint64 pid() const;

    //! An account name no other test of this run uses: `prefix`, the scope
    //! and a count within the scope; without a scope, the program's process
    //! id stands in for it.
    static QString freshName(const QString& prefix);
    //! Names from here on: `prefix` + `scope` + "x" + 1, 2, ... A test sets a
    //! scope of its own (from its name), so that the names it shows read the
    //! same at every run, alone or among the program's other tests.
    static void setNameScope(const QString& scope);

private:
    ProsodyServer() = default;
    //! One start on fresh ports; `portTaken` when another program had one.
    bool start(bool& portTaken);
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    int c2sPort_ = 0;
    int httpPort_ = 0;
    QString error_;
};

} // namespace testsupport
