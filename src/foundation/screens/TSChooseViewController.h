#pragma once

#include "foundation/IndexedCollation.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

class TSChooseViewController;
namespace ui {
class Button;
}

//! Supplies the chooser's objects and receives the chosen ones (all optional).
class TSChooseViewDelegate {
public:
    virtual ~TSChooseViewDelegate() = default;
    virtual int comparisonObjectSelector(const QVariant& a, const QVariant& b) { return 0; }
    //! The objects to choose from; nullopt when the delegate has none to give.
    virtual std::optional<QVariantList> viewControllerLoadDataSource(TSChooseViewController& chooser)
    {
        return std::nullopt;
    }
    virtual bool answersDidFinishSelectedSources() const { return true; }
    virtual void viewControllerDidFinishSelectedSources(TSChooseViewController& chooser, const QVariantList& chosen) {}
};

//! A generic screen for choosing objects from a list: the delegate gives the
//! objects, the chooser files them into the sections of the localized indexed
//! collation, the user selects rows, and the chosen objects go back to the
//! delegate when the user finishes. Objects, their drawing and their order
//! come from the caller's blocks.
class TSChooseViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate {
    Q_OBJECT
public:
    TSChooseViewController();
    ~TSChooseViewController() override;

    TSChooseViewDelegate* delegate = nullptr;
    QList<QVariantList>& dataSource() { return dataSource_; }
    QStringList blockSelectedUsernames1;
    bool mulChoice = false;
    bool defaultEditing = false;
    bool showAllIndex = false;
    ui::TableView* tableView();
    const IndexedCollation& indexCollation() const { return indexCollation_; }

    std::function<QString(const QVariant&)> objectComparisonStringBlock;
    //! Ascending (-1), same (0) or descending (1).
    std::function<int(const QVariant&, const QVariant&)> comparisonObjectSelector;
    std::function<void(TSChooseViewController&)> viewDidLoadBlock;
    std::function<void()> loadDataSourceBlock;
    std::function<ui::TableViewCell*(ui::TableView&, const ui::IndexPath&)> cellForRowAtIndexPath;
    std::function<double(const QVariant&)> heightForRowAtIndexPathCompletion;
    std::function<void(const QVariant&)> didSelectRowAtIndexPathCompletion;

    QStringList& sectionTitles() { return sectionTitles_; }
    QList<ui::IndexPath>& selectedIndexPaths() { return selectedIndexPaths_; }

    virtual void loadDataSource();
    QList<QVariantList> sortRecords(const QVariantList& records);
    //! The section of the upper-case text; -1 for a null or empty text.
    int sectionForString(const QString& text) const;
    void chooseAction(ui::Button* button);
    void doneAction(QObject* sender);
    //! The bar button (for tests and subclasses).
    ui::Button* barButton() const { return barButton_; }

    // Table -----------------------------------------------------------------
    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override { return true; }
    void commitEditingStyle(ui::TableView&, ui::CellEditingStyle, const ui::IndexPath&) override {}
    double heightForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeader(ui::TableView&, int section) override { return 0; }
    ui::View* viewForHeader(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void didDeselectRow(ui::TableView&, const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    QVariant objectAt(const ui::IndexPath& indexPath) const;

    QList<QVariantList> dataSource_;
    QPointer<ui::TableView> tableView_;
    IndexedCollation indexCollation_;
    QStringList sectionTitles_;
    QList<ui::IndexPath> selectedIndexPaths_;
    ui::Button* barButton_ = nullptr;
};
