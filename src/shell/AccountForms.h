#pragma once

#include <QColor>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace platform {
class Timer;
}

namespace ui {
class Button;
class Label;
class TextField;
class View;
}

namespace shell {

//! The colours of the account screens.
namespace accountColors {
inline const QColor kAccent(74, 174, 204);   //!< confirm buttons, the reset screen's bar tint
inline const QColor kCodeLink(19, 103, 219); //!< "ask for a code" once the countdown is over
}

//! The wait before a new verification code may be asked for: the label
//! refuses touches and shows the seconds left (`format` with one "%d"),
//! counting from `seconds` down to 1 once a second on the run loop, then
//! shows `endText` in the link colour and takes touches again.
class CodeCountdown {
public:
    CodeCountdown(ui::Label* label, QString format, QString endText, int seconds = 300);
    ~CodeCountdown();
    //! Starts again from the full count; the first second shows at once.
    void start();
    //! Ends now, as if the count had run out.
    void finish();
    bool isRunning() const;

private:
    void tick();
    QPointer<ui::Label> label_;
    QString format_;
    QString endText_;
    int seconds_;
    int left_ = 0;
    std::shared_ptr<platform::Timer> timer_;
};

//! A text field of the account forms: a white rounded row at `y`, full width
//! less 20, with a placeholder; optionally for a password.
ui::TextField* addFormField(ui::View* parent, double y, const QString& placeholder, bool secure = false);
//! A confirm button of the account forms (accent colour, rounded corners 5).
ui::Button* addFormButton(ui::View* parent, double y, const QString& title, std::function<void()> action);
//! A left bar item of 23 x 23 with "back.png".
ui::Button* makeBackButton(std::function<void()> action);

} // namespace shell
