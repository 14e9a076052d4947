/*
 * Lays out the call screen, drives it from the IM client's status callbacks and records how the
 * call ended. The factories store the session and direction, viewDidLoad builds the views and then
 * arranges them for that direction, and the buttons send requests to the client. Accepted starts a
 * one-second timer that counts the call length; an error or Disconnected stops it and writes a
 * message. The call length also decides the wording of that message and the reason sent on hanging
 * up. Closing runs once, whether the user or the client ends the call first.
 */
#include "chat/CallSessionViewController.h"

#include "chat/ChatBubbles.h"
#include "chat/ChatResources.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Strings.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"

namespace chat {

using namespace platform::im;

// Registers for client callbacks at once, so a status can arrive before the views exist. The
// destructor undoes the registration.
CallSessionViewController::CallSessionViewController(QObject* parent) : ui::ViewController(parent)
{
    ensureChatResources();
    Client::shared().addDelegate(this);
}

CallSessionViewController* CallSessionViewController::withSession(const CallSession& session, int type)
{
    // The fields are filled before viewDidLoad, which reads the direction and the partner's name.
    auto* c = new CallSessionViewController();
    c->callType_ = type;
    c->callSession_ = session;
    c->chatter_ = session.remoteUsername;
    return c;
}

CallSessionViewController* CallSessionViewController::initCallOutWithSession(const CallSession& session)
{
    return withSession(session, kCallOut);
}

CallSessionViewController* CallSessionViewController::initCallInWithSession(const CallSession& session)
{
    return withSession(session, kCallIn);
}

CallSessionViewController::~CallSessionViewController()
{
    Client::shared().removeDelegate(this);
    stopTimer();
}

void CallSessionViewController::viewDidLoad()
{
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
    view()->setBackgroundColor(Qt::white);
    // Must come before setupForType, which uses the labels and buttons created here.
    layoutViews();
    setupForType();
}

void CallSessionViewController::layoutViews()
{
    const double w = view()->width(), h = view()->height();
    auto* bg = new ui::ImageView(ui::Rect(0, 0, w, h));
    bg->setImageNamed(QStringLiteral("callBg.png"));
    view()->addSubview(bg);
    // Adds a centred white label to the view and returns it so that the caller can keep the
    // pointer.
    auto label = [this](const ui::Rect& r, double size, const QString& text = {}) {
        auto* l = new ui::Label(r);
        l->setTextColor(Qt::white);
        l->setFont(ui::Font::systemFont(size));
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setBackgroundColor(ui::Colors::clear());
        l->setText(text);
        view()->addSubview(l);
        return l;
    };
    statusLabel_ = label(ui::Rect(0, 20, w, 50), 15);
    timeLabel_ = label(ui::Rect(0, 70, w, 15), 12);
    headerImageView_ = new ui::ImageView(ui::Rect((w - 50) / 2, 90, 50, 50));
    headerImageView_->setImageNamed(QStringLiteral("chatListCellHead"));
    view()->addSubview(headerImageView_);
    nameLabel_ = label(ui::Rect(0, 145, w, 20), 14, chatter_);
    // With an image name, the selected state uses the same name plus "_h": "call_out" pairs with
    // "call_out_h". An empty name leaves a button to be styled by title and colour.
    auto button = [this](const ui::Rect& r, const QString& image, std::function<void()> action) {
        auto* b = new ui::Button(ui::ButtonType::Custom);
        b->setFrame(r);
        if (!image.isEmpty()) {
            const QString selected = image + QStringLiteral("_h");
            b->setImageNamed(image);
            b->setImageNamed(selected, ui::StateSelected);
        }
        b->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
        view()->addSubview(b);
        return b;
    };
    // Each of the two round controls is centred in its half of the screen. At width 320 this one
    // starts at (160 - 40) / 2 = 60 and the loudspeaker at 160 + 60 = 220.
    silenceButton_ = button(ui::Rect((w / 2 - 40) / 2, h - 230, 40, 40), QStringLiteral("call_silence"), [this] { silenceAction(); });
    silenceLabel_ = label(ui::Rect(silenceButton_->x(), h - 185, 40, 20), 13, QStringLiteral("静音"));
    speakerOutButton_ = button(ui::Rect(w / 2 + (w / 2 - 40) / 2, h - 230, 40, 40), QStringLiteral("call_out"),
                               [this] { speakerOutAction(); });
    speakerOutLabel_ = label(ui::Rect(speakerOutButton_->x(), h - 185, 40, 20), 13, QStringLiteral("免提"));
    hangupButton_ = button(ui::Rect((w - 200) / 2, h - 120, 200, 40), QString(), [this] { hangupAction(); });
    hangupButton_->setTitle(QStringLiteral("挂断"));
    hangupButton_->setBackgroundColor(QColor(191, 48, 49));
    answerButton_ = button(ui::Rect(w / 2 + (w / 2 - 100) / 2, h - 120, 100, 40), QString(), [this] { answerAction(); });
    answerButton_->setTitle(QStringLiteral("接听"));
    answerButton_->setBackgroundColor(QColor(191, 48, 49));
    answerButton_->setVisible(false);
}

// Arranges the buttons for a call that is not yet accepted. An unset type keeps the plain layout,
// with the answer button hidden.
void CallSessionViewController::setupForType()
{
    const double w = view()->width(), h = view()->height();
    const bool incoming = callType_ == kCallIn;
    if (callType_ == kCallUnset)
        return;
    if (incoming) {
        statusLabel_->setText(QStringLiteral("等待接听..."));
        timeLabel_->setText(QString());
        callLength_ = 0;
        // Hang-up shrinks into the left half to make room for the answer button on the right: at
        // width 320 they start at 30 and 190.
        hangupButton_->setFrame(ui::Rect((w / 2 - 100) / 2, h - 120, 100, 40));
        answerButton_->setVisible(true);
    } else {
        statusLabel_->setText(QStringLiteral("正在建立连接..."));
        answerButton_->setVisible(false);
        hangupButton_->setFrame(ui::Rect((w - 200) / 2, h - 120, 200, 40));
    }
    // Mute and loudspeaker stay hidden on an incoming call until it is accepted.
    for (ui::View* v : {static_cast<ui::View*>(silenceButton_), static_cast<ui::View*>(silenceLabel_),
                        static_cast<ui::View*>(speakerOutButton_), static_cast<ui::View*>(speakerOutLabel_)})
        v->setVisible(!incoming);
    nameLabel_->setText(chatter_);
}

QString CallSessionViewController::timeText(qint64 length)
{
    // For 3725 this gives 1 hour, 2 minutes and 5 seconds. The hour part is printed only from 3600
    // seconds on.
    const qint64 hours = length / 3600, minutes = (length % 3600) / 60, seconds = length % 60;
    if (length >= 3600)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes).arg(seconds);
    if (length < 60)
        return QStringLiteral("00:%1").arg(seconds);
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds);
}

void CallSessionViewController::timerAction()
{
    ++callLength_;
    timeLabel_->setText(timeText(callLength_));
}

// May be called repeatedly; the pointer is reset so that isTimerRunning turns false.
void CallSessionViewController::stopTimer()
{
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

// Only asks the client to accept. The screen changes, and the hint goes, when the Accepted status
// comes back.
void CallSessionViewController::answerAction()
{
    UIViewControllerHUD::showHint(this, QStringLiteral("正在初始化语音通话..."));
    Client::shared().acceptCallSession(callSession_.sessionId);
}

void CallSessionViewController::hangupAction()
{
    stopTimer();
    UIViewControllerHUD::showHint(this, QStringLiteral("正在挂断语音通话..."));
    // An incoming call whose length is still 0 is sent as a rejection; all other cases are sent as
    // a hang-up.
    const bool refused = callType_ == kCallIn && callLength_ == 0;
    Client::shared().endCallSession(callSession_.sessionId, refused ? CallReason::Reject : CallReason::Hangup);
    close();
}

void CallSessionViewController::silenceAction() { silenceButton_->setSelected(!silenceButton_->isSelected()); }
void CallSessionViewController::speakerOutAction() { speakerOutButton_->setSelected(!speakerOutButton_->isSelected()); }

// Handles an error first, then the status, so a failed call gets the failure message and not a
// second one for its status.
void CallSessionViewController::callSessionStatusChanged(const CallSession& session, int status, int reason,
                                                         const OptionalError& error)
{
    // The client reports on other sessions too; only this screen's call matters here.
    if (session.sessionId != callSession_.sessionId)
        return;
    if (error) {
        // The timer goes with the call.
        stopTimer();
        insertMessageWithStr(QStringLiteral("语音通话失败"));
        if (statusLabel_)
            statusLabel_->setText(QStringLiteral("连接失败"));
        auto* alert = new ui::AlertView(platform::Strings::localized(QStringLiteral("error")), error->description);
        alert->addButton(platform::Strings::localized(QStringLiteral("ok")));
        alert->setCancelButtonIndex(0);
        alert->show();
        return;
    }
    if (status == CallStatus::Disconnected) {
        stopTimer();
        QString text;
        // A non-zero length means the call was connected and simply ended. Otherwise direction and
        // reason decide: an outgoing call with reason Hangup was cancelled by this user, while
        // with Reject it was refused by the partner.
        if (callLength_ != 0)
            text = QStringLiteral("语音通话结束");
        else if (callType_ == kCallIn)
            text = reason == CallReason::Reject ? QStringLiteral("拒接语音通话") : QStringLiteral("对方取消语音通话");
        else
            text = reason == CallReason::Hangup ? QStringLiteral("取消语音通话") : QStringLiteral("对方拒接语音通话");
        insertMessageWithStr(text);
        // The views may not have been built yet; the two buttons are created together with this
        // label, so one check covers them.
        if (statusLabel_) {
            statusLabel_->setText(QStringLiteral("通话已挂断"));
            answerButton_->setVisible(false);
            hangupButton_->setVisible(false);
        }
        close();
        return;
    }
    if (status == CallStatus::Accepted) {
        UIViewControllerHUD::hideHud(this);
        // Called for its effect: loading the view runs viewDidLoad, which creates the label used
        // next.
        if (!statusLabel_)
            view();
        statusLabel_->setText(QStringLiteral("可以通话了..."));
        callLength_ = 0;
        // A repeated Accepted must not leave two timers counting; the length restarts from 0 as
        // well.
        stopTimer();
        // The timer callback holds a guarded pointer, so a tick after the controller is gone
        // cancels the timer instead of touching it.
        QPointer<CallSessionViewController> self(this);
        timer_ = platform::Timer::scheduled(1.0, true, [self](platform::Timer& t) {
            if (!self) {
                t.invalidate();
                return;
            }
            self->timerAction();
        });
        // An answered incoming call takes on the outgoing layout: one wide hang-up button, with
        // mute and loudspeaker shown.
        if (callType_ == kCallIn) {
            const double w = view()->width(), h = view()->height();
            answerButton_->setVisible(false);
            hangupButton_->setFrame(ui::Rect((w - 200) / 2, h - 120, 200, 40));
            for (ui::View* v : {static_cast<ui::View*>(silenceButton_), static_cast<ui::View*>(silenceLabel_),
                                static_cast<ui::View*>(speakerOutButton_), static_cast<ui::View*>(speakerOutLabel_)})
                v->setVisible(true);
        }
    }
}

// Stores the outcome as an already read, delivered text from the current user, whichever side
// placed the call. The notification carries the same message to its listeners.
void CallSessionViewController::insertMessageWithStr(const QString& text)
{
    auto message = makeTextMessage(chatter_, text);
    message->from = Client::shared().currentUsername();
    message->isOutgoing = true;
    message->isRead = true;
    message->deliveryState = MessageDeliveryState::Delivered;
    message->conversationChatter = chatter_;
    message->timestamp = platform::Clock::currentMsSinceEpoch();
    Client::shared().insertMessageToDB(message);
    platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("insertCallMessage"),
                                                                       QVariant::fromValue(message));
}

void CallSessionViewController::close()
{
    // Hanging up closes the screen, and a later Disconnected would close it again; the flag keeps
    // the notification and the dismissal to one each.
    if (closed_)
        return;
    closed_ = true;
    stopTimer();
    UIViewControllerHUD::hideHud(this);
    platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("callControllerClose"));
    dismissViewController(true);
}

} // namespace chat
