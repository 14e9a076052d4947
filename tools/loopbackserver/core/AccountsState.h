#pragma once

#include "core/LoopbackServer.h"

#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

namespace loopback {

//! The accounts a run of the server knows besides its fixtures: who
//! registered ("register" answered with code "0"), and the passwords set by
//! "setnewpwd" or changed by "editpassword", so that a new account can log in
//! with its mobile number and a reset or changed password replaces the old
//! one for the rest of the run ("checkuserpassword" answers code 2 for any
//! other).
//!
//! The fixtures still decide whether a code is right; this state only
//! remembers what they accepted. Accounts of the login fixture are seeded
//! with their user name, mobile number and fixture password hash: a login
//! with their current password is answered by the fixture as if the fixture
//! password had been sent. Any other login goes to the fixture unchanged.
class AccountsState {
public:
    struct Account {
        QString username;     //!< the user name of a seeded account; a registered one logs in by mobile
        QString mobile;
        QString name;
        QString fixturePassword; //!< the hash the login fixture knows (seeded accounts only)
        QString password;     //!< the current hash
        QString userid;
    };

    //! Sits before "register", "checkmobile", "setnewpwd", "editpassword",
    //! "checkuserpassword" and "login" of
    //! `server` (until its fixtures are cleared). The state must outlive that.
    void install(LoopbackServer& server);

    //! Seeds the state: {"accounts": [{username, mobile, userid, userpwd}]},
    //! userpwd being the password hash the login fixture answers for.
    void load(const QJsonObject& seed);

    //! The account with this user name or mobile number, if any.
    std::optional<Account> account(const QString& usernameOrMobile) const;

private:
    QJsonValue registerAccount(const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonValue checkMobile(const RecordedRequest& request);
    QJsonValue setPassword(const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonValue editPassword(const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonValue checkPassword(const RecordedRequest& request);
    //! The fixture's answer; when it accepted, the form's "newpwd" becomes the
    //! password of the account `account` finds (called under mutex_).
    QJsonValue keepNewPasswordIfAccepted(const RecordedRequest& request, const LoopbackServer::Next& next,
                                         const std::function<qsizetype()>& account);
    QJsonValue login(RecordedRequest& request);
    //! Index in accounts_ (under mutex_), -1 when none.
    qsizetype find(const QString& usernameOrMobile) const;
    qsizetype findUserid(const QString& userid) const;

    mutable QMutex mutex_;
    QList<Account> accounts_;
    int nextUserid_ = 5001;
};

} // namespace loopback
