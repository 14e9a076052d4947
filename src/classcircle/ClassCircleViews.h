#pragma once
// The class circle's small pop-ups: the bottom action panel, the feed's
// drop-down menu, the single-choice list, and two carriers of row indexes.

#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/core/View.h"

#include <QStringList>
#include <QVariant>

#include <functional>

namespace ui {
class Button;
class ImageView;
class Label;
class ViewController;
}

namespace classcircle {

//! A button for an action panel: system font 13 on a plain background.
ui::Button* actionButton(const QString& title, const QColor& titleColor, const QColor& background,
                         std::function<void()> action);
QColor orangeTitle();
QColor darkGreyTitle();

//! The class circle's own title bar (RGB 74, 174, 204) across the top of
//! `root`, with a back button; its title label is handed back in `title`.
ui::View* circleTitleBar(ui::View* root, const QString& text, ui::Label** title, std::function<void()> back);

//! Opens the camera (front one when there is one) for a still picture, or
//! says "该设备不支持拍照功能" when the device has none.
void presentCamera(ui::ViewController* presenter, ui::ImagePickerControllerDelegate* delegate);
//! The library picker with the app's bar.
void presentLibrary(ui::ViewController* presenter, ui::ImagePickerControllerDelegate* delegate);

//! The bottom panel: the given views one 40-pt row each, then "取消". With
//! `isCanRemove` a dimmed backdrop over the whole screen cancels on a tap;
//! without it only the panel covers the bottom and the screen stays usable.
//! It never removes itself: its owner does, from `cancelActionCallBack`.
class ClassActionView : public ui::View {
    Q_OBJECT
public:
    ClassActionView(const QList<ui::View*>& views, bool isCanRemove);
    //! Adds the panel to `view`, or to the application window when null.
    void showinView(ui::View* view);
    void tappedCancel();
    void shareAction() {}
    ui::View* panel() const { return panel_; }
    ui::Button* cancelButton() const { return cancel_; }
    std::function<void()> cancelActionCallBack;

private:
    ui::View* panel_ = nullptr;
    ui::Button* cancel_ = nullptr;
};

//! The feed's drop-down menu: " 我的动态" (3), " 筛选班级" (4), " 我的收藏" (6)
//! and, for managers, " 动态管理" (5). A tap on an item reports its tag and
//! removes the menu; a tap beside it removes it without a report.
class ClassPopSelectView : public ui::View {
    Q_OBJECT
public:
    ClassPopSelectView(const ui::Rect& frame, const QVariant& manageflag);
    void show();
    void tappedCancel();
    void buttonAction(int tag);
    ui::View* menu() const { return menu_; }
    //! The items' buttons, top to bottom.
    QList<ui::Button*> items() const { return items_; }
    std::function<void(int)> buttonCallBack;

private:
    ui::ImageView* menu_ = nullptr;
    QList<ui::Button*> items_;
};

//! A dimmed layer with a short list of texts, one marked as chosen; a tap on
//! a row reports it and closes, a tap beside the list closes.
class DataItemSelectView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    DataItemSelectView(const QStringList& items, int selectIndex);
    void show();
    void tappedCancel();
    ui::TableView* tableView() const { return table_; }
    std::function<void(int)> dataItemSelectCallBack;

    int numberOfRows(ui::TableView&, int) override { return int(mDataAry.size()); }
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& indexPath) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 45; }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) override;

    QStringList mDataAry;
    int mSelectIndex = -1;

private:
    ui::TableView* table_ = nullptr;
};

//! An alert that carries a row index for its delegate.
class KFAlertView : public ui::AlertView {
    Q_OBJECT
public:
    using ui::AlertView::AlertView;
    qint64 rowIndex = 0;
};

//! An action sheet that carries a row and a comment index.
class KFActionSheet : public ui::ActionSheet {
    Q_OBJECT
public:
    using ui::ActionSheet::ActionSheet;
    qint64 rowIndex = 0;
    qint64 commentIndex = 0;
};

} // namespace classcircle
