#pragma once
// The three rows of the notices tab: a received notice, a sent notice and a
// send-menu entry. Each builds its views once, at fixed places for the width
// of the screen, and the lists fill them.

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"

namespace notices {

//! The width of the phone's screen in points.
double screenWidth();
double screenHeight();

class ReceviceSMSTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    ReceviceSMSTableViewCell(ui::CellStyle style, const QString& reuseIdentifier);
    ui::ImageView* image = nullptr;
    ui::Label* typeLabel = nullptr;
    ui::Label* timeLabel = nullptr;
    ui::Label* contentLabel = nullptr;
    ui::Label* nameLabel = nullptr;
};

class SendSMSTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    SendSMSTableViewCell(ui::CellStyle style, const QString& reuseIdentifier);
    ui::Label* typeLabel = nullptr;
    ui::Label* timeLabel = nullptr;
    ui::Label* contentLabel = nullptr;
    ui::Label* numLabel = nullptr;
};

class NewSMSTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    NewSMSTableViewCell(ui::CellStyle style, const QString& reuseIdentifier);
    ui::ImageView* cellImg = nullptr;
    ui::Label* label = nullptr;
    ui::View* bottomLineView = nullptr;
};

} // namespace notices
