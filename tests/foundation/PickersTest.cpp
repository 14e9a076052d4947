/*
 * Drives the date, month and alert pickers as a user would: show one in a window, set its wheels,
 * tap a bar button, then check what it left behind. The screens hand over their result through
 * string keys in the user defaults, or through a callback when one is set, so a test seeds keys
 * before it creates a picker and reads them after the tap. presented() relies on the root that
 * present() made. The expected values take the clock to stand at 2026-12-15 10:00.
 */
#include "support/ScreenTest.h"

#include "foundation/pickers/DateTimeViewController.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"

namespace {

class PickersTest : public testsupport::ScreenTest {
protected:
    platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
    QString key(const QString& k) { return defaults().stringForKey(k); }

    // Each call builds a new root, so after a second picker is opened presented() speaks of the
    // newer one. The navigation controller carries the title and bar buttons the tests use, and
    // settle() lets the presentation finish before the caller touches anything.
    template <typename Picker>
    Picker* present(Picker* picker)
    {
        root_ = new ui::ViewController();
        ui::TestDriver::showInWindow(root_);
        root_->presentViewController(new ui::NavigationController(picker), false);
        ui::TestDriver::settle();
        return picker;
    }
    bool presented() const { return root_->presentedViewController() != nullptr; }
    // Both wheels get the full moment, so day and time agree whichever wheel supplies which part.
    // Another text format would parse to an invalid QDateTime.
    static void setWheels(DateTimeViewController* p, const QString& moment)
    {
        const QDateTime m = QDateTime::fromString(moment, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        p->dayPicker()->setDate(m);
        p->timePicker()->setDate(m);
    }
    // Gives null when that side has no item or its custom view is no ui::Button. Left cancels or
    // goes back, right confirms.
    static ui::Button* barButton(ui::ViewController* c, bool left)
    {
        auto* item = left ? c->navigationItem()->leftBarButtonItem() : c->navigationItem()->rightBarButtonItem();
        return item ? qobject_cast<ui::Button*>(item->customView()) : nullptr;
    }

    ui::ViewController* root_ = nullptr;
};

TEST_F(PickersTest, AcceptedChoiceIsHandedOverThroughTheKeys)
{
    auto* picker = present(new DateTimeViewController());
    EXPECT_EQ(ui::TestDriver::navigationTitle(picker->navigationController()), QStringLiteral("定时发送"));
    screenshotForReview(QStringLiteral("date-picker"));
    setWheels(picker, QStringLiteral("2026-12-15 10:01:00"));
    EXPECT_EQ(picker->chosenMoment(), QStringLiteral("2026-12-15 10:01:00"));
    ASSERT_TRUE(ui::TestDriver::tap(barButton(picker, false))); // "确定"
    ui::TestDriver::settle();
    EXPECT_FALSE(presented());
    // One choice is stored three ways: 2026-12-15 10:01:00 whole, then its day and its time apart.
    // Flag 1 marks it as accepted; a cancel writes 0.
    EXPECT_EQ(key(PickerKeys::send_SMS_Time), QStringLiteral("2026-12-15 10:01:00"));
    EXPECT_EQ(key(PickerKeys::date_day), QStringLiteral("2026-12-15"));
    EXPECT_EQ(key(PickerKeys::date_time), QStringLiteral("10:01:00"));
    EXPECT_EQ(key(PickerKeys::send_SMS_Time_flag), QStringLiteral("1"));
    EXPECT_EQ(key(PickerKeys::red_time), QStringLiteral(""));

    // Opening it again presets both wheels to that choice.
    auto* again = present(new DateTimeViewController());
    EXPECT_EQ(again->chosenMoment(), QStringLiteral("2026-12-15 10:01:00"));
}

TEST_F(PickersTest, AMomentInThePastIsRefusedAndTheScreenStays)
{
    auto* picker = present(new DateTimeViewController());
    setWheels(picker, QStringLiteral("2026-12-15 09:59:59"));
    ASSERT_TRUE(ui::TestDriver::tap(barButton(picker, false)));
    EXPECT_FALSE(picker->notice_label->isHiddenView());
    EXPECT_TRUE(presented());
    // Absence is checked with isNull() because QString's == treats a null and an empty string as
    // equal.
    EXPECT_TRUE(key(PickerKeys::send_SMS_Time).isNull());
    // The current second is refused once a fraction of it has passed.
    setWheels(picker, QStringLiteral("2026-12-15 10:00:00"));
    // The wheels were set to 10:00:00.000, so a clock 0.2 s further on is already past them.
    advance(0.2);
    ASSERT_TRUE(ui::TestDriver::tap(barButton(picker, false)));
    EXPECT_TRUE(presented());
}

TEST_F(PickersTest, CancelWritesFlagZeroAndKeepsTheChoice)
{
    // The seeded choice is flagged 1, so the checks can tell the one key a cancel changes from the
    // two it must leave alone.
    defaults().setString(QStringLiteral("2026-12-16 08:00:00"), PickerKeys::send_SMS_Time);
    defaults().setString(QStringLiteral("2026-12-16"), PickerKeys::date_day);
    defaults().setString(QStringLiteral("1"), PickerKeys::send_SMS_Time_flag);
    auto* picker = present(new DateTimeViewController());
    ASSERT_TRUE(ui::TestDriver::tap(barButton(picker, true))); // "取消"
    ui::TestDriver::settle();
    EXPECT_FALSE(presented());
    EXPECT_EQ(key(PickerKeys::send_SMS_Time_flag), QStringLiteral("0"));
    EXPECT_EQ(key(PickerKeys::send_SMS_Time), QStringLiteral("2026-12-16 08:00:00"));
    EXPECT_EQ(key(PickerKeys::date_day), QStringLiteral("2026-12-16"));
}

TEST_F(PickersTest, CallbackReportsWithoutKeysOrClockCheckAndVotePresetWins)
{
    defaults().setString(QStringLiteral("2026-12-20"), PickerKeys::date_day);
    defaults().setString(QStringLiteral("07:00:00"), PickerKeys::date_time);
    auto* picker = new DateTimeViewController();
    picker->isFromVote = true;
    // Three sources compete: the keys say 2026-12-20 07:00:00, the clock 2026-12-15 10:00 and the
    // preset 2025-01-02 03:04:05. The preset wins, and as it lies in the past, its acceptance also
    // shows that no clock check runs with a callback set.
    picker->defaultTime = QStringLiteral("2025-01-02 03:04:05");
    QStringList reported;
    picker->timeSelectCallBack = [&](const QString& m) { reported << m; };
    present(picker);
    EXPECT_EQ(ui::TestDriver::navigationTitle(picker->navigationController()), QStringLiteral("时间选择"));
    EXPECT_EQ(picker->chosenMoment(), QStringLiteral("2025-01-02 03:04:05"));
    ASSERT_TRUE(ui::TestDriver::tap(barButton(picker, false)));
    ui::TestDriver::settle();
    EXPECT_EQ(reported, QStringList{QStringLiteral("2025-01-02 03:04:05")});
    EXPECT_TRUE(key(PickerKeys::send_SMS_Time).isNull());
    EXPECT_FALSE(presented());
}

TEST_F(PickersTest, UnparsableKeysLeaveTheWheelsAtNow)
{
    defaults().setString(QStringLiteral("garbage"), PickerKeys::date_day);
    defaults().setString(QStringLiteral("25:99"), PickerKeys::date_time);
    auto* picker = present(new DateTimeViewController());
    EXPECT_EQ(picker->dayPicker()->date().date(), platform::Clock::currentDateTime().date());
    EXPECT_EQ(picker->timePicker()->date().toString(QStringLiteral("HH:mm")), QStringLiteral("10:00"));
}

TEST_F(PickersTest, MonthPickerConfirmsTheDayAndBackClearsAStaleFlag)
{
    defaults().setString(QStringLiteral(""), PickerKeys::search_data);
    auto* month = present(new MonthViewController());
    EXPECT_EQ(ui::TestDriver::navigationTitle(month->navigationController()), QStringLiteral("选择时间"));
    EXPECT_EQ(month->datePicker()->date().date(), QDate(2026, 12, 15));
    ASSERT_TRUE(ui::TestDriver::tap(barButton(month, false)));
    ui::TestDriver::settle();
    EXPECT_EQ(key(PickerKeys::send_SMS_Time_flag), QStringLiteral("1"));
    EXPECT_EQ(key(PickerKeys::submit_search_data), QStringLiteral("2026-12-15"));

    // Differs from the day confirmed above, so the checks can see that going back drops the flag
    // from 1 to 0 while submit_search_data stays at 2026-12-15.
    defaults().setString(QStringLiteral("2026-11-03"), PickerKeys::search_data);
    month = present(new MonthViewController());
    EXPECT_EQ(month->datePicker()->date().date(), QDate(2026, 11, 3));
    ASSERT_TRUE(ui::TestDriver::tap(barButton(month, true)));
    ui::TestDriver::settle();
    EXPECT_FALSE(presented());
    EXPECT_EQ(key(PickerKeys::send_SMS_Time_flag), QStringLiteral("0"));
    EXPECT_EQ(key(PickerKeys::submit_search_data), QStringLiteral("2026-12-15"));
}

TEST_F(PickersTest, PickerAlertsKeepTheirFixedFramesAndWarning)
{
    defaults().setString(QStringLiteral("1"), PickerKeys::red_time);
    PickerAlertView alert;
    // The requested frame is ignored: an alert 420 high with its centre at y 280 starts at 280 -
    // 210 = 70.
    alert.setFrame(ui::Rect(5, 5, 10, 10));
    EXPECT_EQ(alert.frame(), ui::Rect(0, 70, 320, 420)); // centred at (160, 280)
    ASSERT_TRUE(alert.warningLabel);
    EXPECT_EQ(alert.warningLabel->text(), QStringLiteral("请选择的时间晚于当前时间"));
    defaults().setString(QStringLiteral(""), PickerKeys::red_time);
    PickerAlertView plain;
    EXPECT_EQ(plain.warningLabel, nullptr);
    PickerMonthAlertView month;
    EXPECT_EQ(month.frame(), ui::Rect(0, 40, 320, 280));
}

} // namespace
