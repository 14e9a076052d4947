/*
 * Stores passwords behind one interface with two backends, a CBOR file and the system's secret
 * service. shared() picks one on first use and keeps it until resetShared(). The file backend
 * holds no copy in memory: each read, write or delete loads the whole map, and a change then saves
 * the whole map back. load() also finds out whether saving is allowed, so save() has to come after
 * a load() on the same object.
 */
#include "platform/core/CredentialStore.h"

#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/KeychainModule_p.h"
#include "platform/core/Log.h"
#include "platform/core/Module.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/StoreFile.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QFileInfo>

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
        // A missing key gives an undefined value, which is not a string, so it reads as a null
        // text.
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
        // Removing a key that is not there still saves the map, and the result is that of the
        // save.
        map.remove(key);
        return save(map);
    }

    QString backendName() const override { return QStringLiteral("owner-only file"); }

private:
    QCborMap load()
    {
        QFile f(path_);
        // No file yet is the normal start: an empty map, with readOnly_ left as it was.
        if (!f.exists())
            return {};
        const bool opened = f.open(QIODevice::ReadOnly);
        const QByteArray bytes = opened ? f.readAll() : QByteArray();
        // readAll() cannot report a failure itself, so the file's error state is checked too;
        // otherwise a partly read file would pass for a broken one and be set aside.
        if (!opened || f.error() != QFileDevice::NoError) {
            // Not a broken file: kept, and never written over in this run.
            if (!readOnly_)
                log(QStringLiteral("credentials: cannot read %1 (%2); kept as it is, running without writing")
                        .arg(path_, f.errorString()));
            // The map returned here is empty although the file may hold secrets, and saving it
            // would wipe them. A later load that succeeds does not clear the flag.
            readOnly_ = true;
            return {};
        }
        QCborParserError error;
        const QCborValue v = QCborValue::fromCbor(bytes, &error);
        if (error.error == QCborError::NoError && v.isMap())
            return v.toMap();
        f.close();
        const QString why = error.error != QCborError::NoError ? error.errorString() : QStringLiteral("not a map");
        // An empty result makes the store read-only, so the file that did not parse is not written
        // over. Any other result lets the next save start afresh from the empty map.
        readOnly_ = setAsideUnreadableFile(QStringLiteral("credentials"), path_, why).isEmpty();
        return {};
    }

    bool save(const QCborMap& map)
    {
        if (readOnly_) {
            log(QStringLiteral("credentials: %1 is kept as it is; not written").arg(path_));
            return false;
        }
        // The layout that AppHome creates has no Credentials folder, so the default path may lack
        // its folder before the first save.
        AppHome::ensureDir(QFileInfo(path_).absolutePath());
        // Owner-only, whole or not at all: a failed write keeps the old file.
        if (!replaceFileContents(path_, map.toCborValue().toCbor())) {
            log(QStringLiteral("credentials: writing %1 failed").arg(path_));
            return false;
        }
        return true;
    }

    QString path_;
    bool readOnly_ = false;
};

//! The system's secret service, through the keychain module.
class KeychainCredentialStore : public CredentialStore {
public:
    explicit KeychainCredentialStore(keychain::SecretService* service) : service_(service) {}

    QString readPassword(const QString& key) override
    {
        QString secret;
        // Any result but Ok gives a null text, so to the caller a failed call looks the same as a
        // key that holds nothing.
        return service_->read(kService, key, &secret, kTimeoutMs) == keychain::Result::Ok ? secret : QString();
    }

    bool writePassword(const QString& key, const QString& secret) override
    {
        return service_->write(kService, key, secret, kTimeoutMs) == keychain::Result::Ok;
    }

    bool deletePassword(const QString& key) override
    {
        const keychain::Result r = service_->remove(kService, key, kTimeoutMs);
        // What counts is that the key is gone, so one that was never there is a success too.
        return r == keychain::Result::Ok || r == keychain::Result::NotFound;
    }

    QString backendName() const override { return QStringLiteral("system secret service"); }

    //! The secret service when the module loads and the service answers at
    //! all (`probe` false: without asking it).
    static keychain::SecretService* service(bool probe)
    {
        // Without a session bus address the probing path gives up before it loads the module; a
        // call with `probe` false skips this test.
        if (probe && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return nullptr;
        auto* service = loadModule<keychain::SecretService>(QStringLiteral("keychain"));
        if (!service || !probe)
            return service;
        const keychain::Result r = service->read(kService, QStringLiteral("probe"), nullptr, 2000);
        // The probe key need not exist: NotFound also shows that the service answered. Other
        // results, such as no answer within the 2000 ms, turn the service down.
        return r == keychain::Result::Ok || r == keychain::Result::NotFound ? service : nullptr;
    }

private:
    static constexpr int kTimeoutMs = 3000;
    keychain::SecretService* service_;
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
        keychain::SecretService* service = nullptr;
        // Forcing the keychain skips the probe, but the file store is still used when the module
        // does not load. An unset variable or an unknown word takes the probing path.
        if (forced == QLatin1String("keychain"))
            service = KeychainCredentialStore::service(false);
        else if (forced != QLatin1String("file"))
            service = KeychainCredentialStore::service(true);
        // The file path is fixed when the store is made, so a later AppHome::setRoot() takes
        // effect here only after resetShared().
        if (service)
            p = std::make_unique<KeychainCredentialStore>(service);
        else
            p = fileStore(AppHome::library() + QStringLiteral("/Credentials/credentials.cbor"));
        log(QStringLiteral("credentials: using the %1").arg(p->backendName()));
    }
    return *p;
}

// This destroys the store, so a reference obtained from shared() must not be used afterwards. The
// next shared() call reads the variable and chooses a backend again.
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
