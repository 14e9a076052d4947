#include "shell/LoginState.h"

#include "platform/core/AppHome.h"
#include "platform/core/CredentialStore.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "serverclient/OAuthToken_new.h"
#include "shell/SessionBridge.h"

#include <QFile>
#include <QFileInfo>

namespace shell {

namespace {
QString key(const char* name) { return QString::fromLatin1(name); }
platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
} // namespace

void LoginState::normalize()
{
    auto& d = defaults();
    d.setString(QStringLiteral("NO"), key(kCheckUserPassword));
    d.setString(QStringLiteral("NO"), key(kCheckUserPasswordModified));
    if (!d.contains(key(kLoginName)))
        d.setString(QString(""), key(kLoginName));
    if (!d.contains(key(kUserName)))
        d.setString(QString(""), key(kUserName));
    if (!d.contains(key(kAccessToken))) {
        d.setString(QString(""), key(kAccessToken));
        d.setString(QString(""), key(kUserId));
    }
    if (!d.contains(key(kPushNotifNum))) {
        d.setString(QStringLiteral("0"), key(kPushNotifNum));
        d.synchronize();
    }
    if (QFileInfo::exists(loggedOutMarkPath())) {
        platform::log(QStringLiteral("login state: the last logout was not stored; logged out now"));
        resetToLoggedOut();
    }
    if (!isLoggedIn())
        d.setString(QStringLiteral("login"), key(kLoginType));
    d.synchronize();
}

void LoginState::storeLogin(const serverclient::OAuthToken_new& reply, const QString& loginName,
                            const QString& password)
{
    auto& d = defaults();
    bridge::storeLoginReply(reply);
    d.setBool(false, QStringLiteral("vtLogin_flag"));
    d.setString(QStringLiteral("1"), QStringLiteral("readme"));
    d.setString(reply.userid, key(kUserId));
    d.setString(reply.name, QStringLiteral("username"));
    d.setString(reply.username, QStringLiteral("true_username"));
    d.setString(reply.mobile, QStringLiteral("true_mobile"));
    d.setString(reply.userid, QStringLiteral("studentid"));
    d.setString(reply.headurl, QStringLiteral("user_pic"));
    bridge::storeEncipheredPassword(password);
    d.setString(loginName, key(kLoginName));
    setSavedPassword(password);
    d.setString(reply.schoolid, QStringLiteral("schoolid"));
    d.setInteger(reply.schoolinfolist.size(), QStringLiteral("schoolinfolist"));
    d.setString(reply.usercode, QStringLiteral("userCode"));
    bridge::saveAccount(loginName, password);
}

void LoginState::markLoggedIn(const serverclient::OAuthToken_new& reply)
{
    auto& d = defaults();
    d.setString(reply.roleid == QLatin1String("P_USER")
                    ? QStringLiteral("家长")
                    : platform::stringWithFormat(QStringLiteral("教师,%@"), {reply.schoolname}),
                QStringLiteral("set_tag"));
    d.setString(QString(""), key(kLoginType));
    QFile::remove(loggedOutMarkPath());
}

bool LoginState::isLoggedIn()
{
    const QVariant v = defaults().objectForKey(key(kLoginType));
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

QString LoginState::savedPassword()
{
    // A logout that could not empty the saved password has left its mark.
    if (QFileInfo::exists(loggedOutMarkPath()))
        return QString("");
    return platform::CredentialStore::shared().readPassword(key(kLoginPwd));
}

void LoginState::setSavedPassword(const QString& password)
{
    platform::CredentialStore::shared().writePassword(key(kLoginPwd), password);
}

QString LoginState::loggedOutMarkPath()
{
    return platform::AppHome::library() + QStringLiteral("/Preferences/logged-out");
}

bool LoginState::clearCredentials()
{
    const bool cleared = platform::CredentialStore::shared().writePassword(key(kLoginPwd), QString(""));
    auto& d = defaults();
    if (d.contains(key(kAccessToken)))
        d.setString(QString(""), key(kAccessToken));
    d.removeObjectForKey(key(kEncipheredPwd));
    return cleared;
}

void LoginState::keepLoggedOut(bool credentialsCleared)
{
    const QString mark = loggedOutMarkPath();
    if (defaults().synchronize() && credentialsCleared) {
        QFile::remove(mark);
        return;
    }
    platform::AppHome::ensureDir(QFileInfo(mark).absolutePath());
    // An empty file: making it needs no room for data.
    if (!platform::AppHome::protectFile(mark))
        platform::log(QStringLiteral("login state: the logout cannot be stored"));
}

void LoginState::resetToLoggedOut()
{
    const bool cleared = clearCredentials();
    auto& d = defaults();
    d.setString(QStringLiteral("login"), key(kLoginType));
    d.setString(QStringLiteral("no"), key(kLoginAuto));
    d.setString(QStringLiteral("NO"), key(kCheckUserPasswordModified));
    keepLoggedOut(cleared);
}

void LoginState::markPasswordChangedElsewhere()
{
    auto& d = defaults();
    d.setString(QStringLiteral("YES"), key(kCheckUserPasswordModified));
    const bool cleared = clearCredentials();
    d.setString(QStringLiteral("no"), key(kLoginAuto));
    d.setString(QStringLiteral("login"), key(kLoginType));
    keepLoggedOut(cleared);
}

} // namespace shell
