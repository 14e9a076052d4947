#pragma once

#include <QString>

#include <functional>

namespace serverclient {
class OAuthToken_new;
}

namespace shell {

//! The shell's calls into the shared overlay, the session store, the saved
//! accounts and the token-less client. Each call is one function here so the
//! screens read the same whichever object ends up serving it.
namespace bridge {

//! Spinner with `text` over a dimmed window until hideLoading().
void showLoading(const QString& text);
void hideLoading();
//! The text alone over the window for 2 seconds; touches pass through.
void showContent(const QString& text);

//! Stores the login reply's token, user id, name, role and schools.
void storeLoginReply(const serverclient::OAuthToken_new& reply);
//! Keeps the password enciphered in the session store ("pwd").
void storeEncipheredPassword(const QString& password);
//! Replaces the saved account of that login name (one row per name).
void saveAccount(const QString& loginName, const QString& password);
//! Deletes the saved accounts of that login name.
void deleteAccount(const QString& loginName);
//! Empties the session lists of the last user.
void clearLoginCache();

struct CoverReply {
    QString code;
    QString img;
};
//! Asks the server for the splash picture ("getcoverimg", no token, no user id).
void getcoverimg(std::function<void(const CoverReply&)> success, std::function<void()> failure);

} // namespace bridge
} // namespace shell
