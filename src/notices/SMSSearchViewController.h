#pragma once
// The notice query screen: a date range and a keyword, handed to the notices
// tab through the search keys.

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/screens/ViewController.h"

#include <QDate>
#include <QPointer>

namespace notices {

//! A small calendar under a control: a day wheel and a "this week" choice,
//! weeks starting on Monday; it reports the chosen period on every change.
class CalendarPopover : public ui::View {
    Q_OBJECT
public:
    explicit CalendarPopover(ui::View* parent);
    std::function<void(const QDate& start, const QDate& end)> periodChanged;
    QDate periodStart() const { return start_; }
    QDate periodEnd() const { return end_; }
    void choose(const QDate& start, const QDate& end);
    ui::DatePicker* picker() const { return picker_; }

private:
    ui::DatePicker* picker_ = nullptr;
    QDate start_;
    QDate end_;
};

class SMSSearchViewController : public ui::ViewController {
    Q_OBJECT
public:
    ui::Label* startTime = nullptr;
    ui::Label* endTime = nullptr;
    ui::TextField* userName = nullptr;
    //! 1 when the start date's picker was opened last, 0 for the end date.
    char flag = 0;
    QPointer<CalendarPopover> calendar;

    void setSend();
    void backPage();
    void starttime();
    void endtime();
    void showCalendar(ui::View* control);
    void periodChanged(const QDate& start, const QDate& end);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void openMonthPicker(char mark);
    //! The bar's picture of this screen (opaque, so the view lies below the bar).
    void showBarPicture();
};

} // namespace notices
