#pragma once

#include "serverclient/Names.h"

#include <QString>
#include <QVariantMap>

namespace serverclient {
class OAuthToken_new;
}

namespace shell {

//! The login state: the user-defaults keys that choose the root screen, and
//! the saved login password, which lives in the credential store.
class LoginState {
public:
    static constexpr const char* kLoginType = "login_type";   //!< "" logged in, "login" not
    static constexpr const char* kLoginAuto = "login_auto";   //!< "yes" / "no"
    static constexpr const char* kCheckUserPassword = "checkuserpassword";                  //!< "NO" / "YES"
    static constexpr const char* kCheckUserPasswordModified = "checkuserpasswordmodified";  //!< "YES" / "NO"
    static constexpr const char* kLoginName = serverclient::kLoginNameKey;
    static constexpr const char* kLoginPwd = "login_pwd";     //!< credential store only
    static constexpr const char* kUserName = "userName";
    static constexpr const char* kAccessToken = "accessToken";
    static constexpr const char* kUserId = "userid";
    static constexpr const char* kPushNotifNum = "PushNotifNum";
    //! The enciphered copy of the password the session store keeps.
    static constexpr const char* kEncipheredPwd = "pwd";

    //! Launch normalisation: both check flags "NO", missing names and token
    //! the empty text (and the user id with a missing token), "PushNotifNum"
    //! "0" when missing, and "login_type" "login" unless it is the empty text
    //! (or a logout's mark is there: that logout is done again).
    static void normalize();

    //! What a successful login keeps, in this order: the reply's token and
    //! schools, "vtLogin_flag", "readme", the user's record ("userid",
    //! "username", "true_username", "true_mobile", "studentid", "user_pic"),
    //! the enciphered password, "login_name" as typed, the saved password,
    //! "schoolid", "schoolinfolist", "userCode", then the saved account of
    //! that login name; then the settings are written to disk, and the saved
    //! password beside them. False when the disk did not take them: settings
    //! that could not be written are put back as they were (the file on disk
    //! is the old one), and a password that could not be saved beside the new
    //! settings leaves a logout's mark, so no launch offers the last user's
    //! password under the new name.
    [[nodiscard]] static bool storeLogin(const serverclient::OAuthToken_new& reply, const QString& loginName,
                                         const QString& password);
    //! The last writes of a login: the push tag ("set_tag") and the
    //! logged-in mark ("login_type" the empty text).
    static void markLoggedIn(const serverclient::OAuthToken_new& reply);

    //! A user is logged in: "login_type" holds the empty text.
    static bool isLoggedIn();

    static QString savedPassword();
    //! False when the credential store could not keep it (the old one stays).
    static bool setSavedPassword(const QString& password);
    //! A password the server took that the store could not keep: this run
    //! reads it as the saved password, and the next launch starts logged
    //! out, without a saved password.
    static void keepPasswordForThisRun(const QString& password);

    //! Logout and forced logout: nobody is logged in afterwards and no
    //! credential of the last user is left for later requests. When the store
    //! cannot keep that (a full disk), an empty mark file beside it does
    //! (making it needs no room for data): the next launch starts logged out,
    //! without the saved password, and removes the mark once the store
    //! holds the logout.
    static void resetToLoggedOut();
    //! The server said the password was changed elsewhere (re-check code 2).
    static void markPasswordChangedElsewhere();

    //! The password of the user's instant-messaging account. The peer
    //! service's accounts were made with the platform user id as both name and
    //! password, so the rule must stay as it is for those accounts to log in.
    static QString imPassword(const QString& userId) { return userId; }

    //! Where the mark of a logout the store could not keep lies.
    static QString loggedOutMarkPath();

private:
    static bool clearCredentials();
    //! Keeps the logged-out state the store now holds in memory: written,
    //! or else marked.
    static void keepLoggedOut(bool credentialsCleared);
    static void leaveLoggedOutMark();
    //! Every value of the settings, and putting them back.
    static QVariantMap snapshot();
    static void restore(const QVariantMap& values);
};

} // namespace shell
