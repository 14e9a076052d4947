#pragma once

// The seam between the credential store and the system's secret service.
// QtKeychain and the D-Bus library under it live in the "keychain" module
// (platform/keychain), loaded only when the credential store first asks the
// secret service. Only Qt core types cross this seam.

#include <QObject>
#include <QString>
#include <QtPlugin>

namespace platform::keychain {

enum class Result { Ok, NotFound, Failed, TimedOut };

//! The system's secret service. Each call waits for the service's answer, at
//! most `timeoutMs` (a silent service must not hang the UI).
class SecretService {
public:
    virtual ~SecretService() = default;
    virtual Result read(const QString& service, const QString& key, QString* secret, int timeoutMs) = 0;
    virtual Result write(const QString& service, const QString& key, const QString& secret, int timeoutMs) = 0;
    virtual Result remove(const QString& service, const QString& key, int timeoutMs) = 0;
};

} // namespace platform::keychain

#define SCHOOLHOME_KEYCHAIN_IID "schoolhome.platform.SecretService/1"
Q_DECLARE_INTERFACE(platform::keychain::SecretService, SCHOOLHOME_KEYCHAIN_IID)
