#pragma once

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextView.h"

// Cells whose outlets the screens fill. Their views are laid out here in code;
// the screens register them for the reuse identifiers they name.

//! The views every message cell has: background, title and time, sender
//! row, separators. Each cell makes them in its own order among its own views
//! (the order they are drawn and read in).
class MessageBoxCell : public ui::TableViewCell {
    Q_OBJECT
public:
    ui::Label* send_time = nullptr;
    ui::Label* sms_title = nullptr;
    ui::Label* user_num = nullptr;
    ui::Label* send_flag = nullptr;
    ui::ImageView* send_img = nullptr;
    ui::ImageView* b_img = nullptr;
    ui::ImageView* bg = nullptr;
    ui::ImageView* sp_img = nullptr;
    ui::ImageView* sp_line = nullptr;

protected:
    //! Makes the background first.
    MessageBoxCell(ui::CellStyle style, const QString& reuseIdentifier, const ui::Rect& background);
    void makeTitleAndTime(const ui::Rect& title, const ui::Rect& time);
    void makeSenderRow(const ui::Rect& number, const ui::Rect& flag, const ui::Rect& picture);
    //! The last views: the two unused pictures and the separator line.
    void makeSeparator(const ui::Rect& line);
};

//! A pushed message: date, title and text ("NoticeInfoCellID").
class NoticeInfoCell : public MessageBoxCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "NoticeInfoCellID";
    explicit NoticeInfoCell(ui::CellStyle style = ui::CellStyle::Default,
                            const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    ui::TextView* sms_content = nullptr;
    ui::Button* reply = nullptr;
    ui::ImageView* title_bg = nullptr;
    int sms_id = 0;
    int sms_name = 0;
    void button(QObject* sender) {}
};

class ReceviceSMSBoxCell : public MessageBoxCell {
    Q_OBJECT
public:
    explicit ReceviceSMSBoxCell(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = {});
    ui::Label* sms_content = nullptr;
    ui::Button* reply = nullptr;
    ui::Button* typeBtn = nullptr;
    ui::Label* typeLabel = nullptr;
    ui::Label* schoolLabel = nullptr;
    int sms_id = 0;
    int sms_name = 0;
    void button(QObject* sender) {}
};

class SendSMSBoxCell : public MessageBoxCell {
    Q_OBJECT
public:
    explicit SendSMSBoxCell(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = {});
    ui::Label* sms_content = nullptr;
    ui::Button* deleteSMS = nullptr;
    ui::Label* typeLabel = nullptr;
    ui::Label* school = nullptr;
    QString sms_id;
};

//! A chat group: picture, name and the frequent-use badge ("GroupInfoCellID").
class GroupInfoCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "GroupInfoCellID";
    explicit GroupInfoCell(ui::CellStyle style = ui::CellStyle::Default,
                           const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    ui::ImageView* group_avator = nullptr;
    ui::Label* group_name = nullptr;
    ui::Label* set_title = nullptr;
    ui::ImageView* set_bg = nullptr;
    ui::Button* del_bt = nullptr;
    void button(QObject* sender) {}
};

class SendTeacherList : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit SendTeacherList(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = {});
    ui::Label* teacher_phone = nullptr;
    ui::Label* teacher_type = nullptr;
    ui::Label* teacher_name = nullptr;
    int sms_id = 0;
    int sms_name = 0;
    void button(QObject* sender) {}
};

class ChangeyItemCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit ChangeyItemCell(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = {});
    ui::Label* name = nullptr;
    ui::ImageView* notice_pic = nullptr;
};

class MyClassTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit MyClassTableViewCell(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = {});
    ui::Label* schoolL = nullptr;
    ui::Label* gradeL = nullptr;
    ui::Label* classL = nullptr;
};
