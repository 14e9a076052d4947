#pragma once

#include "platform/ui/core/Geometry.h"

#include <QString>

namespace ui {

class ResponderView;
class View;

//! The simulated soft keyboard. It comes up when a text input becomes first
//! responder and goes when it resigns, posting the keyboard notifications on the
//! default notification centre with the keyboard's frames (window coordinates,
//! as ui::Rect in QVariant), duration (double seconds) and curve (int).
//! A responder's own input view (ResponderView::setInputView) stands in for
//! the keys, at its own height; reloadInputViews() swaps it in or out while
//! the responder keeps the keyboard, posting will-change-frame and will-show
//! with the new frame.
class Keyboard {
public:
    static const QString WillShowNotification;
    static const QString DidShowNotification;
    static const QString WillHideNotification;
    static const QString DidHideNotification;
    static const QString WillChangeFrameNotification;
    static const QString DidChangeFrameNotification;
    //! Posted when the input mode (primary language) changes.
    static const QString InputModeDidChangeNotification;
    static const QString FrameBeginUserInfoKey;
    static const QString FrameEndUserInfoKey;
    static const QString AnimationDurationUserInfoKey;
    static const QString AnimationCurveUserInfoKey;

    static constexpr double kHeight = 216;
    static constexpr double kAnimationDuration = 0.25;
    static constexpr int kAnimationCurve = 7;

    static bool isVisible();
    //! Where the keyboard stands now (off the bottom edge when hidden).
    static Rect frame();
    static ResponderView* firstResponder();
    //! While the keyboard passes from one responder to another: the one taking
    //! it (null otherwise). An end-editing hook tells by it a move to another
    //! field from the keyboard going.
    static ResponderView* takingResponder();
    //! The frame the keyboard stands in while `responder` has it (keys or its
    //! input view, plus its accessory view), in window coordinates.
    static Rect frameFor(ResponderView* responder);
    //! Where the return key ("换行") stands on the screen while the keys show
    //! (null otherwise); a tap on it returns in a field, breaks the line in a
    //! text view.
    static Rect returnKeyFrame();
    //! Where the globe key (emoji on and off) stands while the keys show.
    static Rect globeKeyFrame();
    //! The return key's title as drawn now: the first responder's return key
    //! kind ("搜索", "发送", "完成", ...), "换行" by default.
    static QString returnKeyTitle();

    //! The current input mode's primary language: "zh-Hans" by default, "emoji"
    //! for the emoji keyboard, a null text for a mode without one.
    static QString primaryLanguage();
    static void setPrimaryLanguage(const QString& language);
    //! Switches between the emoji keyboard and the default one (the globe key).
    //! The emoji keys belong to one field: its editing ends them.
    static void toggleEmoji();

    //! Back to the start state (no responder, hidden, "zh-Hans"); for tests.
    static void reset();

private:
    friend class ResponderView;
    static bool take(ResponderView* input);
    static void release(ResponderView* input);
    //! The first responder's input and accessory views changed: show the new ones.
    static void reload(ResponderView* input);
};

} // namespace ui
