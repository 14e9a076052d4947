#pragma once
// The class circle's list screen in its three modes: the feed (0), post
// management (1) and my favourites (2), with the edit mode of the last two.

#include "classcircle/ClassCircleViews.h"
#include "classcircle/PostListController.h"

#include <QVariant>

#include <functional>

class ClassListInfo;

namespace classcircle {

class ClassPopSelectView;

enum ClassCircleMode { ClassCircleModeFeed = 0, ClassCircleModeManage = 1, ClassCircleModeFavourite = 2 };

class ClassCircleListViewController : public PostListController {
    Q_OBJECT
public:
    ClassCircleListViewController() = default;

    unsigned circleType = ClassCircleModeFeed;
    QString classIdList;
    QVariant manageflag = QStringLiteral("0");
    bool isInEdit = false;

    ui::Button* createButton() const { return createButton_; }
    ui::Button* moreButton() const { return moreButton_; }
    ui::Button* editButton() const { return editButton_; }
    ui::Button* sureButton() const { return sureButton_; }
    ui::View* lineView() const { return lineView_; }
    ClassPopSelectView* menu() const { return menu_; }

    void moreAction();
    void editAction();
    void deleteAction();
    void sureAction();
    void menuChosen(int tag);

    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    double heightForRow(ui::TableView&, const ui::IndexPath& indexPath) override;

    //! Stands in for the class chooser (filter mode) when set: a test's own
    //! screen, given the role ids and the callback for the chosen classes.
    static std::function<ui::ViewController*(const QString& roleIds,
                                             std::function<void(const QList<ClassListInfo>&)> chosen)>&
    classChooserMaker();

protected:
    void viewDidLoad() override;
    bool actionsEnabled() const override { return circleType != ClassCircleModeManage; }
    double orignX() const override { return isInEdit ? 80 : 55; }
    void requestPage(const QString& anchor, std::function<void(const QVariant&)> success,
                     std::function<void()> failure) override;

private:
    void showEditPanel();
    void leaveEditMode();

    ui::Button* createButton_ = nullptr;
    ui::Button* moreButton_ = nullptr;
    ui::Button* editButton_ = nullptr;
    ui::Button* sureButton_ = nullptr;
    ui::View* lineView_ = nullptr;
    QPointer<ClassPopSelectView> menu_;
};

} // namespace classcircle
