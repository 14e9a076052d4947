#pragma once
// The composer of a new notice, the reply composer, and what they share: the
// text rules (no emoji, no typed line breaks, 120 UTF-16 units) and the
// recipients panel.

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/screens/ViewController.h"

namespace notices {

inline constexpr int kNoticeLimit = 120;

//! A modal panel over `over` with a title and a message; a tap closes it.
ui::View* showRecipientsPanel(ui::View* over, const QString& title, const QString& message);

//! What both composers do with their text view.
class ComposerBase : public ui::ViewController {
    Q_OBJECT
public:
    ui::TextView* descTextView = nullptr;
    ui::Label* textnum = nullptr;
    ui::Button* select_count = nullptr;
    ui::Button* mSendBtn = nullptr;
    ui::View* bottom_view = nullptr;
    QString dateTime;

    //! Whether a person's edit at `position` may go in; refusing one may end
    //! editing, as the composers' rules say.
    bool shouldChange(int position, const QString& replacement);
    //! After an edit: cut a paste back to the limit and show what is left.
    void textChanged();
    //! The send button is off from the start of sending until the screen closes.
    void setSending(bool sending);
    bool isSending() const { return sending_; }

protected:
    //! A change at the limit closes the keyboard in the composer, not in the reply.
    bool closeKeyboardAtLimit_ = true;
    void closeIME();
    //! A tap on `area` closes the keyboard; the buttons and fields on it keep their taps.
    void closeIMEOnTap(ui::View* area);
    bool sending_ = false;
};

class NewSMSViewController : public ComposerBase {
    Q_OBJECT
public:
    NewSMSViewController();

    int sms_type = 0;
    QString classId = QString(QLatin1String(""));
    QString m_needReply = QStringLiteral("YES");
    QString resultMsgContent;
    QString displayStr;
    QString secondStr;

    ui::Label* placholdLab = nullptr;
    ui::Label* mSecondLab = nullptr;
    ui::Button* label_name = nullptr;
    ui::Label* tipsLabel = nullptr;
    ui::Button* time_bt = nullptr;
    ui::ImageView* time_img = nullptr;
    ui::Label* time_title = nullptr;
    ui::Label* time_lab = nullptr;
    ui::Button* synchBtn = nullptr;
    ui::Label* replyLabel = nullptr;
    ui::ImageView* backImage = nullptr;

    void sendSMS();
    void pickerAction();
    void showUser();
    void setName();
    void isSynch();
    void backPage();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void sendStep();
};

class ReceviceSMSViewController : public ComposerBase {
    Q_OBJECT
public:
    ReceviceSMSViewController();

    QString userName;
    QString userID;
    QString isSynchFlag = QStringLiteral("0");
    ui::TextView* reply_txt = nullptr;
    ui::View* send_view = nullptr;

    //! The reply text, the placeholder counting as none.
    QString replyText() const;
    void sendSMS();
    void pickerAction();
    void showUser();
    void setName();
    void backPage();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    bool placeholder_ = true;
    bool pickerOpen_ = false;
    void showPlaceholder(bool on);
};

} // namespace notices
