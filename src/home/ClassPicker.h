#pragma once

#include "models/reply/DirectoryModels.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/core/Weak.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace ui {
class Button;
class Label;
}

namespace home {

class HCClassListCell;

class HCClassListCellDelegate : public ui::WeakTarget {
public:
    virtual void selectClassListCellDelegate(HCClassListCell* cell) = 0;
};

//! One class of the picker: a round choice button, the grade and the class name.
class HCClassListCell : public ui::TableViewCell {
    Q_OBJECT
public:
    HCClassListCell(const QString& reuseIdentifier, double width);
    void updateCellWithModel(const ClassListInfo& model);
    void updateSubViews();
    void buttonClick();

    ui::Button* selectBut = nullptr;
    ui::Label* gradeLabel = nullptr;
    ui::Label* classLabel = nullptr;
    ClassListInfo model;
    ui::Weak<HCClassListCellDelegate> delegate;
};

//! The timetable's class picker laid over the window: the user's classes in a
//! white panel, one section per school (in the order the schools first
//! appear), a tap on the dimmed area closes it.
class HCTimeTabelView : public ui::View,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate,
                        public HCClassListCellDelegate {
    Q_OBJECT
public:
    explicit HCTimeTabelView(const ui::Rect& frame, QWidget* parent = nullptr);

    void loadClassArray(const QList<ClassListInfo>& classes);
    void addTimeTableBlock(std::function<void(const ClassListInfo&)> block);
    void removeself();

    QStringList sectionArray;
    QList<QList<ClassListInfo>> modelArray;
    ui::View* timeTableView = nullptr;
    ui::TableView* tableView = nullptr;

    int numberOfSections(ui::TableView&) override { return int(sectionArray.size()); }
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 45; }
    double heightForHeader(ui::TableView&, int) override { return 40; }
    ui::View* viewForHeader(ui::TableView& table, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;
    void selectClassListCellDelegate(HCClassListCell* cell) override;

private:
    void choose(HCClassListCell* cell, const ClassListInfo& model);
    std::function<void(const ClassListInfo&)> block_;
};

} // namespace home
