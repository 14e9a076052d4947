#pragma once

#include <QString>

#include <memory>

namespace platform {

//! The phone's protected store of secrets (passwords). The system secret
//! service through QtKeychain where one answers; otherwise an owner-only file
//! in the app home (headless machines). Which one is in use is logged once.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    //! The shared store; picks its backend on first use. The environment
    //! variable SCHOOLHOME_CREDENTIALS=file|keychain forces a choice.
    static CredentialStore& shared();
    //! Forgets the shared store (the app home changed, or a test wants a fresh one).
    static void resetShared();
    //! The owner-only file store at `path` (tests and the fallback).
    static std::unique_ptr<CredentialStore> fileStore(const QString& path);

    //! Null when the key holds nothing.
    virtual QString readPassword(const QString& key) = 0;
    virtual bool writePassword(const QString& key, const QString& secret) = 0;
    virtual bool deletePassword(const QString& key) = 0;
    virtual QString backendName() const = 0;
};

} // namespace platform
