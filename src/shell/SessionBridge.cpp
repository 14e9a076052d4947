/*
 * Forwards the screens' requests to the objects that serve them: overlay texts to the shared
 * loading object, login data to the session store, saved accounts to a local database and the
 * cover request to the client. It keeps no state of its own.
 */
#include "shell/SessionBridge.h"

#include "models/reply/SessionModels.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/Window.h"
#include "foundation/hud/LoadingClass.h"
#include "serverclient/OAuthToken_new.h"
#include "serverclient/ResultMsg.h"
#include "serverclient/SNUser.h"
#include "serverclient/UserClient.h"
#include "models/session/LoginCache.h"
#include "models/store/SUserDB.h"
#include "models/store/Records.h"


namespace shell::bridge {

void showLoading(const QString& text) { LoadingClass::shared().showLoading(text); }

void hideLoading() { LoadingClass::shared().hideLoading(); }

void showContent(const QString& text) { LoadingClass::shared().showContent(text); }

// Token and school list are both read from the same reply, so they change together.
void storeLoginReply(const serverclient::OAuthToken_new& reply)
{
    serverclient::SNUser::setToken(reply);
    serverclient::SNUser::setSchoolList(reply);
}

void storeEncipheredPassword(const QString& password) { serverclient::SNUser::setpwd(password); }

// Deleting first is what keeps one row per name: saving "a" twice leaves the second password only.
// The database is set up before either step.
void saveAccount(const QString& loginName, const QString& password)
{
    SUserDB db;
    db.createDataBase();
    db.deleteUserWithName(loginName);
    SUser user;
    user.name = loginName;
    user.description_pwd = password;
    db.saveUser(user);
}

void deleteAccount(const QString& loginName)
{
    SUserDB db;
    db.createDataBase();
    db.deleteUserWithName(loginName);
}

void clearLoginCache() { LoginCache::shareInstance().clearLoginCache(); }

// Either callback may be empty; each is tested before use because calling an empty std::function
// throws.
void getcoverimg(std::function<void(const CoverReply&)> success, std::function<void()> failure)
{
    serverclient::UserClient::sharedClient().getcoverimg(
        QString(""),
        [success](const Getcoverimg& reply) {
            if (success)
                success({reply.code, reply.img});
        },
        [failure](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            if (failure)
                failure();
        });
}

} // namespace shell::bridge
