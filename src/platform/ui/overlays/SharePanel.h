#pragma once

#include "platform/ui/images/Image.h"

#include <QString>

#include <functional>

namespace ui {

class View;

//! The receiving app's compose sheet, as the sharing service shows it: a
//! card over the dimmed screen with the target, the picture (112 x 112), the
//! title, the text and the link, and the buttons "取消", "发送" and
//! "模拟发送失败" (a failure of the receiving app, for trying the sharer's
//! failure road). One panel at a time: a new one cancels the one shown.
class SharePanel {
public:
    enum class Outcome { Sent, Failed, Cancelled };
    struct Content {
        QString targetName;
        QString title;
        QString text;
        QString link;
        Image picture;
    };
    static void show(const Content& content, std::function<void(Outcome)> done);
    //! The card on screen now (null when none).
    static View* current();
    //! As a person's press: answers and removes the panel; false when none is shown.
    static bool answer(Outcome outcome);
    //! Removes the panel without answering (tests, the window closing).
    static void reset();

    static constexpr double kPictureSide = 112;
};

} // namespace ui
