#pragma once

#include "platform/services/im/ImDelegate.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/navigation/TabBarController.h"

#include <QDateTime>
#include <QPointer>

namespace ui {
class BarButtonItem;
class Label;
}

namespace shell {

class NoticesTab;

//! The main tabs of a logged-in user: home, notices, web portal and settings,
//! one title and right-hand button per tab, and the weak-password, new-version
//! and forced-offline alerts.
class MainViewController : public ui::TabBarController, public ui::AlertViewDelegate, public platform::im::Delegate {
    Q_OBJECT
public:
    MainViewController();
    ~MainViewController() override;

    static constexpr int kPasswordAlertTag = 1000;
    static constexpr int kNewVersionAlertTag = 101;
    static constexpr int kTakeOffLineAlertTag = 100;

    void refreshNoticeCount();
    void networkChanged(quint64 state) { connectionState_ = state; }
    void tabBarDidSelectItem(int tag);
    void showBarBt(const QString& object);
    void pushAddClass();
    void showPasswordAlertView();
    void NewVersionAction();
    void TakeOffLineAction();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // Instant messaging.
    void chatRegisterNotifications();
    void chatUnregisterNotifications();
    void chatGetFriendList();
    void chatSyncGroupInfotoDb();
    void chatSetupUnreadMessageCount() {}
    void getContactList_byUser(const QString& userids);
    //! Sound and vibration, at most once in 3 seconds.
    void playSoundAndVibration();
    void showNotificationWithMessage(const platform::im::MessagePtr& message);
    //! "sender:text" of a message's local notification.
    static QString notificationBody(const platform::im::Message& message);
    QDateTime lastPlaySoundDate;

    void didReceiveMessage(const platform::im::MessagePtr& message) override;
    void didReceiveBuddyRequest(const QString& username, const QString& message) override;
    void didAcceptedByBuddy(const QString& username) override;
    void didRejectedByBuddy(const QString& username) override;
    void didRemovedByBuddy(const QString& username) override;
    void didReceiveGroupInvitationFrom(const QString& groupId, const QString& inviter, const QString& message) override;
    void didReceiveGroupRejectFrom(const QString& groupId, const QString& invitee, const QString& reason) override;
    void didReceiveAcceptApplyToJoinGroup(const QString& groupId, const QString& groupName) override;
    void didLoginFromOtherDevice() override;

    //! Stops hearing notifications: the session these tabs belong to is over.
    void detach();

    //! The password rule of the weak-password prompt: at least 8 characters
    //! with both a letter and a digit.
    static bool isStrongPassword(const QString& password);

    bool isShowTakeOffAlert = false;
    ui::AlertView* passwordAlertView() const { return passwordAlertView_; }
    ui::Label* titleLabel() const { return m_titleLabel; }
    ui::BarButtonItem* addClassItem() const { return _addClassItem; }
    ui::BarButtonItem* searchItem() const { return _searchItem; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void setupSubviews();
    void initTitleLabel();
    void initAddClassButton();
    void initSearchButton();
    void setRightItem(ui::BarButtonItem* item);
    void closePasswordAlert();
    //! The new-version or forced-offline alert, in place of the weak-password one.
    void showSessionAlert(const QString& title, const QString& message, const QString& button, int tag);
    void pushAddClassLater();
    ui::ViewController* makeAddClass();
    NoticesTab* noticesTab() const;

    QPointer<ui::ViewController> _indexVC;
    QPointer<ui::ViewController> _XxtVC;
    QPointer<ui::ViewController> _SettingVC;
    ui::Label* m_titleLabel = nullptr;
    ui::BarButtonItem* _addClassItem = nullptr;
    ui::BarButtonItem* _searchItem = nullptr;
    bool m_showSearchView = false;
    QPointer<ui::AlertView> passwordAlertView_;
    quint64 connectionState_ = 0;
    bool detached_ = false;
    //! The screen the launch option pushed, while it lives.
    QPointer<ui::ViewController> launched_;
};

//! `CommonFunc`: the password rules of the account screens.
class CommonFunc {
public:
    //! At least one letter and at least one digit; false for an empty text.
    static bool haveLettersAndNumbers(const QString& text);
};

} // namespace shell
