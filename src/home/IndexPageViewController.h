#pragma once

#include "foundation/screens/BaseViewControllers.h"
#include "models/reply/DirectoryModels.h"
#include "models/reply/SessionModels.h"
#include "platform/ui/lists/CollectionView.h"

#include <QList>
#include <QPointer>
#include <QVariantList>

namespace ui {
class ImageView;
class Label;
}

namespace home {

class HCTimeTabelView;
class LandscapeScrollView;

//! A feature of the home grid: its picture and its name.
class IndexCollectionViewCell : public ui::CollectionViewCell {
    Q_OBJECT
public:
    IndexCollectionViewCell();
    void setDataInfo(const UserMenuModel& item, bool isShowFlag);
    ui::ImageView* logoImage = nullptr;
    ui::Label* titleLab = nullptr;
    ui::Label* flaglab = nullptr;

protected:
    void layoutSubviews() override;
};

//! The home tab ("首页"): the poster carousel, and below it the feature grid of
//! the seven built-in features followed by the web menus the server grants the
//! user. It asks the server again for the classes, menus and posters each time
//! it comes into view.
class IndexPageViewController_bak : public BaseViewController,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate {
    Q_OBJECT
public:
    IndexPageViewController_bak();
    ~IndexPageViewController_bak() override;

    //! The seven built-in features.
    static QList<UserMenuModel> initializeData();
    void getUserMenus();
    void loadAdPicList();
    void getcourseclasslistbyuid();
    void initTimeTableView();
    void turnToTimeTabelVC(const ClassListInfo& info);
    void touchUpInsideVodButton(const QVariantMap& poster);
    //! Opens what a grid item stands for.
    void didSelectItemAt(int index);
    void unregisterNotifications();
    //! Places the poster area and the grid between the bars.
    void layoutContent();

    QList<UserMenuModel> dataList;
    QList<ClassListInfo> classModelList;
    QVariantList adPicDataSource;
    LandscapeScrollView* mHeadView = nullptr;
    QPointer<HCTimeTabelView> timeTableView;
    ui::View* img_news = nullptr;
    ui::CollectionView* dataCollectionView = nullptr;

    int numberOfItems(ui::CollectionView&, int) override { return int(dataList.size()); }
    ui::CollectionViewCell* cellForItem(ui::CollectionView& view, const ui::IndexPath& ip) override;
    void didSelectItem(ui::CollectionView& view, const ui::IndexPath& ip) override;
    ui::Size sizeForItem(ui::CollectionView&, const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void openWebItem(const UserMenuModel& item, bool last);
};

} // namespace home
