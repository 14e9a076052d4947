#pragma once

#include "platform/ui/core/Control.h"
#include "platform/ui/core/Weak.h"

#include <QDateTime>
#include <QLocale>

namespace ui {

class PickerView;

class PickerViewDataSource : public WeakTarget {
public:
    virtual int numberOfComponents(PickerView&) = 0;
    virtual int numberOfRows(PickerView&, int component) = 0;
};

class PickerViewDelegate : public WeakTarget {
public:
    virtual QString titleForRow(PickerView&, int row, int component) { return {}; }
    virtual void didSelectRow(PickerView&, int row, int component) {}
    virtual double widthForComponent(PickerView&, int component) { return -1; }
    virtual double rowHeightForComponent(PickerView&, int component) { return 32; }
};

//! Wheels side by side (216 high), one per component; the row on the centre
//! line is the selected one. Drag or scroll a wheel, or tap a row above/below.
class PickerView : public View {
    Q_OBJECT
public:
    explicit PickerView(const Rect& frame = {}, QWidget* parent = nullptr);
    void setDataSource(PickerViewDataSource* dataSource) { dataSource_ = dataSource; }
    void setDelegate(PickerViewDelegate* delegate) { delegate_ = delegate; }
    void reloadAllComponents();
    void reloadComponent(int component);
    int numberOfComponents() const { return int(selected_.size()); }
    int numberOfRows(int component) const;
    int selectedRow(int component) const;
    void selectRow(int row, int component, bool animated = false);
    QString titleFor(int row, int component) const;
    //! A person turning the wheel to `row`: selects it and tells the delegate.
    void spinTo(int row, int component);
    bool showsSelectionIndicator = true;
    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    QString accessibleText() const override;

protected:
    void paintContent(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    Rect componentRect(int component) const;
    int componentAt(double x) const;
    Weak<PickerViewDataSource> dataSource_;
    Weak<PickerViewDelegate> delegate_;
    std::vector<int> selected_;
    std::vector<int> rows_;
    int dragComponent_ = -1;
    double dragStartY_ = 0;
    int dragStartRow_ = 0;
};

enum class DatePickerMode { Time, Date, DateAndTime, CountDownTimer };

//! The date wheels: date (year, month, day), time (hour, minute), both, or a
//! count-down of hours and minutes. Sends ValueChanged when a person turns it.
class DatePicker : public Control {
    Q_OBJECT
public:
    explicit DatePicker(const Rect& frame = {}, QWidget* parent = nullptr);
    ~DatePicker() override;
    DatePickerMode mode() const { return mode_; }
    void setMode(DatePickerMode mode);
    QDateTime date() const { return date_; }
    void setDate(const QDateTime& date, bool animated = false);
    QDateTime minimumDate() const { return min_; }
    QDateTime maximumDate() const { return max_; }
    void setMinimumDate(const QDateTime& date);
    void setMaximumDate(const QDateTime& date);
    QLocale locale() const { return locale_; }
    void setLocale(const QLocale& locale);
    int minuteInterval = 1;
    //! Count-down seconds (count-down mode).
    double countDownDuration() const { return countDown_; }
    void setCountDownDuration(double seconds);
    //! A person setting the wheels to `date` (or, in count-down mode, hours and minutes).
    void spinTo(const QDateTime& date);
    void spinToCountDown(int hours, int minutes);
    //! The texts on the centre line of each wheel ("2026年", "12月", "15日"...).
    QStringList wheelTexts() const;
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }
    QString accessibleText() const override;

protected:
    void layoutSubviews() override;

private:
    class Wheels;
    void rebuild();
    void fromWheels();
    QDateTime clampDate(const QDateTime& d) const;
    DatePickerMode mode_ = DatePickerMode::DateAndTime;
    QDateTime date_;
    QDateTime min_, max_;
    QLocale locale_ = QLocale(QLocale::Chinese, QLocale::China);
    double countDown_ = 0;
    PickerView* picker_ = nullptr;
    std::unique_ptr<Wheels> wheels_;
};

} // namespace ui
