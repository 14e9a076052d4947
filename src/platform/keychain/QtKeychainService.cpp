// The system's secret service through QtKeychain, behind the credential
// store's seam.
#include "platform/core/KeychainModule_p.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace platform::keychain {

namespace {

//! Runs a job to its end, bounded in time.
Result run(QKeychain::Job& job, int timeoutMs)
{
    // The nested loop makes the asynchronous job look synchronous; other events of this thread are
    // handled meanwhile, so callers must expect re-entry.
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The jobs live on the callers' stack and must not delete themselves when they finish.
    job.setAutoDelete(false);
    job.start();
    // A job that finished within start() has called quit() before the loop ran, which has no
    // effect; entering the loop then would wait out the whole timeout.
    if (!finished)
        loop.exec();
    if (!finished)
        return Result::TimedOut;
    switch (job.error()) {
    case QKeychain::NoError: return Result::Ok;
    case QKeychain::EntryNotFound: return Result::NotFound;
    default: return Result::Failed;
    }
}

} // namespace

// Each operation builds its own job on the stack and hands it to run(), which blocks until the job
// ends or the timeout passes. Results keep a missing entry (NotFound) apart from other errors
// (Failed) and from no answer in time (TimedOut).
class QtKeychainService : public QObject, public SecretService {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SCHOOLHOME_KEYCHAIN_IID)
    Q_INTERFACES(platform::keychain::SecretService)
public:
    Result read(const QString& service, const QString& key, QString* secret, int timeoutMs) override
    {
        QKeychain::ReadPasswordJob job(service);
        job.setKey(key);
        const Result result = run(job, timeoutMs);
        // The caller's text is left untouched unless the read succeeded.
        if (result == Result::Ok && secret)
            *secret = job.textData();
        return result;
    }

    Result write(const QString& service, const QString& key, const QString& secret, int timeoutMs) override
    {
        QKeychain::WritePasswordJob job(service);
        job.setKey(key);
        job.setTextData(secret);
        return run(job, timeoutMs);
    }

    Result remove(const QString& service, const QString& key, int timeoutMs) override
    {
        QKeychain::DeletePasswordJob job(service);
        job.setKey(key);
        return run(job, timeoutMs);
    }
};

} // namespace platform::keychain

#include "QtKeychainService.moc"
