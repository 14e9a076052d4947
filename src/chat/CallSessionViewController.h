/*
 * Declares the voice call controller, which is both a view controller and a delegate of the IM
 * client. Instances for a real call come from the two factories, which fix the direction; state
 * then changes through the button actions and the status callback.
 */
#pragma once

#include "platform/services/im/ImClient.h"
#include "platform/ui/screens/ViewController.h"

#include <memory>

namespace platform {
// A forward declaration is enough, as the header holds the timer only through a shared_ptr.
class Timer;
}
namespace ui {
class Button;
class ImageView;
class Label;
}

namespace chat {

//! The screen of one voice call: partner, state, running time, answer,
//! hang-up, mute and loudspeaker; the call's outcome is stored as a message.
class CallSessionViewController : public ui::ViewController, public platform::im::Delegate {
    Q_OBJECT
public:
    // kCallUnset is what the plain constructor leaves.
    enum CallType { kCallUnset = 0, kCallOut = 1, kCallIn = 2 };
    explicit CallSessionViewController(QObject* parent = nullptr);
    static CallSessionViewController* initCallOutWithSession(const platform::im::CallSession& session);
    static CallSessionViewController* initCallInWithSession(const platform::im::CallSession& session);
    ~CallSessionViewController() override;

    int callType() const { return callType_; }
    qint64 callLength() const { return callLength_; }
    QString chatter() const { return chatter_; }
    // Relies on stopTimer resetting the pointer, not just invalidating the timer.
    bool isTimerRunning() const { return timer_ != nullptr; }
    ui::Label* statusLabel() const { return statusLabel_; }
    ui::Label* timeLabel() const { return timeLabel_; }
    ui::Button* answerButton() const { return answerButton_; }
    ui::Button* hangupButton() const { return hangupButton_; }
    ui::Button* silenceButton() const { return silenceButton_; }
    ui::Button* speakerOutButton() const { return speakerOutButton_; }

    void answerAction();
    void hangupAction();
    void silenceAction();
    void speakerOutAction();
    void timerAction();
    //! The time label text for a length in seconds.
    static QString timeText(qint64 seconds);

    // Ignores sessions whose id differs from that of the stored one.
    void callSessionStatusChanged(const platform::im::CallSession& session, int status, int reason,
                                  const platform::im::OptionalError& error) override;

protected:
    void viewDidLoad() override;

private:
    static CallSessionViewController* withSession(const platform::im::CallSession& session, int type);
    void layoutViews();
    void setupForType();
    void insertMessageWithStr(const QString& text);
    void close();
    void stopTimer();

    platform::im::CallSession callSession_;
    QString chatter_;
    int callType_ = kCallUnset;
    // Seconds counted since Accepted; 0 is also read as "never connected" when the outcome is
    // worded.
    qint64 callLength_ = 0;
    std::shared_ptr<platform::Timer> timer_;
    // Set by the first close(); later calls then do nothing.
    bool closed_ = false;
    // This and the view pointers below are null until layoutViews has run.
    ui::Label* statusLabel_ = nullptr;
    ui::Label* timeLabel_ = nullptr;
    ui::ImageView* headerImageView_ = nullptr;
    ui::Label* nameLabel_ = nullptr;
    ui::Button* silenceButton_ = nullptr;
    ui::Label* silenceLabel_ = nullptr;
    ui::Button* speakerOutButton_ = nullptr;
    ui::Label* speakerOutLabel_ = nullptr;
    ui::Button* hangupButton_ = nullptr;
    ui::Button* answerButton_ = nullptr;
};

} // namespace chat
