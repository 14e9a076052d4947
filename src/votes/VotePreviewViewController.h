/*
 * Declares the preview screen, which acts as data source and delegate for both its options table
 * and its picture grid. The vote data is passed in from outside and shared with the next screen,
 * while the views are created when the screen loads and are null before that.
 */
#pragma once
// The vote being composed as voters will see it, read-only, between the form
// and the choice of recipients.

#include "models/reply/VoteCreateInfo.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/TableView.h"
#include "votes/VoteScreen.h"

#include <memory>

class VotePreviewViewController : public votes::VoteScreen,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::CollectionViewDataSource,
                                  public ui::CollectionViewDelegate {
    Q_OBJECT
public:
    explicit VotePreviewViewController(QObject* parent = nullptr);
    // Set this before the view loads: the content is built once from it. If left null, an empty
    // vote is created at load time.
    std::shared_ptr<VoteCreateInfo> mCreateInfo;
    ui::ScrollView* mScrollerView = nullptr;

    void initScrollView();
    void lastAction();
    void nextAction();
    //! Bounding height of `text` in the system font of `fontSize` within `width`, rounded up, plus 16.
    static double heightForContent(const QString& text, double width, int fontSize);

    // The accessors give null until the view has loaded.
    ui::View* headView() const { return head_; }
    ui::TableView* optionsTable() const { return options_; }
    // Stays null after loading too when the vote has no pictures.
    ui::CollectionView* pictureGrid() const { return pictures_; }
    ui::View* settingsBox() const { return settings_; }

    int numberOfRows(ui::TableView&, int) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath& ip) override;
    // Takes the highlight off again; a tap on an option chooses nothing in the preview.
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override { table.deselectRow(ip, true); }
    int numberOfItems(ui::CollectionView&, int) override;
    ui::CollectionViewCell* cellForItem(ui::CollectionView& grid, const ui::IndexPath& ip) override;
    void didSelectItem(ui::CollectionView& grid, const ui::IndexPath& ip) override;

protected:
    void viewDidLoad() override;

private:
    ui::View* head_ = nullptr;
    ui::TableView* options_ = nullptr;
    ui::CollectionView* pictures_ = nullptr;
    ui::View* settings_ = nullptr;
};
