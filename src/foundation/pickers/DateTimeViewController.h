#pragma once

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/screens/ViewController.h"

#include <functional>

//! User-defaults keys the pickers hand their results over with.
namespace PickerKeys {
inline const QString send_SMS_Time = QStringLiteral("send_SMS_Time");
inline const QString send_SMS_Time_flag = QStringLiteral("send_SMS_Time_flag");
inline const QString date_day = QStringLiteral("date_day");
inline const QString date_time = QStringLiteral("date_time");
inline const QString red_time = QStringLiteral("red_time");
inline const QString search_data = QStringLiteral("search_data");
inline const QString search_data_type = QStringLiteral("search_data_type");
inline const QString submit_search_data = QStringLiteral("submit_search_data");
} // namespace PickerKeys

//! Picks a day and a time, presented modally in a navigation controller. With
//! timeSelectCallBack set it reports the moment ("yyyy-MM-dd HH:mm:ss")
//! through it and writes no keys; otherwise it refuses a moment in the past and
//! hands an accepted one over through "send_SMS_Time", "date_day",
//! "date_time" and "send_SMS_Time_flag".
class DateTimeViewController : public ui::ViewController {
    Q_OBJECT
public:
    DateTimeViewController();

    ui::ImageView* backImage = nullptr;
    ui::Label* notice_label = nullptr;
    std::function<void(const QString& moment)> timeSelectCallBack;
    bool isFromVote = false;
    QString defaultTime;

    ui::DatePicker* dayPicker() const { return dayPicker_; }
    ui::DatePicker* timePicker() const { return timePicker_; }
    //! The day and time of the wheels joined: "yyyy-MM-dd HH:mm:ss".
    QString chosenMoment() const;

    void createDatePicker();
    void submitPage();
    void backPage();

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void layoutWheels();
    ui::DatePicker* dayPicker_ = nullptr;
    ui::DatePicker* timePicker_ = nullptr;
};

//! Picks a day for the notice search, preset from "search_data"; confirming
//! writes "submit_search_data" and "send_SMS_Time_flag" = "1".
class MonthViewController : public ui::ViewController {
    Q_OBJECT
public:
    MonthViewController();
    ui::DatePicker* datePicker() const { return datePicker_; }
    void createDatePicker();
    void submitPage();
    //! Goes back without a choice: "send_SMS_Time_flag" becomes "0".
    void backPage();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ui::DatePicker* datePicker_ = nullptr;
};

//! The alert form of the day-and-time picker (its delegate reads the wheels).
class PickerAlertView : public ui::View {
    Q_OBJECT
public:
    explicit PickerAlertView(QWidget* parent = nullptr);
    void setFrame(const ui::Rect& frame) override;
    void createDatePicker();
    ui::DatePicker* datePickerView = nullptr;
    ui::DatePicker* timePickerView = nullptr;
    ui::Label* warningLabel = nullptr;

protected:
    void layoutSubviews() override;
};

//! The alert form of the day picker.
class PickerMonthAlertView : public ui::View {
    Q_OBJECT
public:
    explicit PickerMonthAlertView(QWidget* parent = nullptr);
    void setFrame(const ui::Rect& frame) override;
    void createDatePicker();
    ui::DatePicker* datePickerView = nullptr;

protected:
    void layoutSubviews() override;
};
