#include "platform/core/CredentialStore.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"

#include <QCborMap>
#include <QCborValue>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace platform {
namespace {

const QString kService = QStringLiteral("schoolhome");

class FileCredentialStore : public CredentialStore {
public:
    explicit FileCredentialStore(QString path) : path_(std::move(path)) {}

    QString readPassword(const QString& key) override
    {
        const QCborMap map = load();
        const QCborValue v = map.value(key);
        return v.isString() ? v.toString() : QString();
    }

    bool writePassword(const QString& key, const QString& secret) override
    {
        QCborMap map = load();
        map.insert(key, secret);
        return save(map);
    }

    bool deletePassword(const QString& key) override
    {
        QCborMap map = load();
        map.remove(key);
        return save(map);
    }

    QString backendName() const override { return QStringLiteral("owner-only file"); }

private:
    QCborMap load() const
    {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QCborValue v = QCborValue::fromCbor(f.readAll());
        return v.isMap() ? v.toMap() : QCborMap();
    }

    bool save(const QCborMap& map) const
    {
        AppHome::ensureDir(QFileInfo(path_).absolutePath());
        QSaveFile f(path_);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        f.write(map.toCborValue().toCbor());
        if (!f.commit())
            return false;
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }

    QString path_;
};

// Runs a QtKeychain job to its end, bounded in time so a silent secret
// service cannot hang the UI.
bool runJob(QKeychain::Job& job, int timeoutMs = 3000)
{
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    if (!finished)
        loop.exec();
    return finished;
}

class KeychainCredentialStore : public CredentialStore {
public:
    QString readPassword(const QString& key) override
    {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        if (!runJob(job) || job.error() != QKeychain::NoError)
            return QString();
        return job.textData();
    }

    bool writePassword(const QString& key, const QString& secret) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(secret);
        return runJob(job) && job.error() == QKeychain::NoError;
    }

    bool deletePassword(const QString& key) override
    {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        return runJob(job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
    }

    QString backendName() const override { return QStringLiteral("system secret service"); }

    //! True when a secret service answers at all.
    static bool available()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return false;
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(QStringLiteral("probe"));
        if (!runJob(job, 2000))
            return false;
        return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    }
};

std::unique_ptr<CredentialStore>& sharedRef()
{
    static std::unique_ptr<CredentialStore> p;
    return p;
}

} // namespace

std::unique_ptr<CredentialStore> CredentialStore::fileStore(const QString& path)
{
    return std::make_unique<FileCredentialStore>(path);
}

CredentialStore& CredentialStore::shared()
{
    auto& p = sharedRef();
    if (!p) {
        const QString forced = qEnvironmentVariable("SCHOOLHOME_CREDENTIALS");
        const bool useKeychain = forced == QLatin1String("keychain")
            || (forced != QLatin1String("file") && KeychainCredentialStore::available());
        if (useKeychain)
            p = std::make_unique<KeychainCredentialStore>();
        else
            p = fileStore(AppHome::library() + QStringLiteral("/Credentials/credentials.cbor"));
        log(QStringLiteral("credentials: using the %1").arg(p->backendName()));
    }
    return *p;
}

void CredentialStore::resetShared()
{
    sharedRef().reset();
}

} // namespace platform

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Core, "CredentialStore",
                                                  [] { platform::CredentialStore::resetShared(); });
} // namespace
