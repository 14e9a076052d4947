#pragma once
// The details of a notice: a received notice in full, a sent notice with each
// recipient's push and read state, and a parent-group notice with its classes.

#include "models/ReplyModels.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"

#include <QPointer>
#include <QStringList>

namespace notices {

//! The three layouts of a received notice, by its type code.
enum class ReceivedLayout { Class, Reply, General };
ReceivedLayout layoutForType(const QString& msgType);

class ReceviceSMSDetailViewController : public ui::ViewController,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate {
    Q_OBJECT
public:
    RecevieSMSListInfo recevieSMS;
    QStringList titleArr;
    ui::TableView* tableView = nullptr;

    //! What row `row` shows: the label's text, or the text view's text.
    QString rowText(int row) const;
    bool isTextRow(int row) const;
    void doRply();
    void backPage();

    int numberOfRows(ui::TableView&, int) override { return int(titleArr.size()); }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForFooter(ui::TableView&, int) override { return 60; }
    ui::View* viewForFooter(ui::TableView&, int) override;
    std::optional<ui::IndexPath> willSelectRow(ui::TableView&, const ui::IndexPath&) override { return std::nullopt; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};

//! One recipient row of a sent notice.
class SendSMSDetailViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    SendSMSDetailViewCell();
    ui::Label* nameLabel = nullptr;
    ui::Button* callBtn = nullptr;
    ui::Label* timeLabel = nullptr;
    ui::Label* pushLabel = nullptr;
    ui::Label* readLabel = nullptr;
};

class SendSMSDetailViewController : public ui::ViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate {
    Q_OBJECT
public:
    QString isParentsGroup;
    QList<SendSMSDetailListInfo> _tablist;
    ui::TableView* tableView = nullptr;
    QPointer<ui::View> headerView;
    double heightOfHeader = 0;
    QPointer<ui::TextView> sms_content;
    QPointer<ui::Label> schoolL;
    QPointer<ui::Label> classL;
    QPointer<ui::Label> smsTypeL;
    QPointer<ui::Label> readNumL;
    QPointer<ui::View> groupViewbg;
    QPointer<ui::View> line1;
    QPointer<ui::View> line2;
    QPointer<ui::View> title_view;

    void loadClassData();
    void callAction(int tag);
    void backPage();

    int numberOfRows(ui::TableView&, int) override { return int(_tablist.size()); }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 45; }
    double heightForHeader(ui::TableView&, int) override { return heightOfHeader; }
    ui::View* viewForHeader(ui::TableView&, int) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ui::View* buildHeader();
    QString readNumText_;
};

class SendGroupSMSDetailViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    SendGroupSMSDetailViewCell();
    ui::Label* nameLabel = nullptr;
    ui::Label* timeLabel = nullptr;
    ui::Label* pushLabel = nullptr;
    ui::Button* detailBtn = nullptr;
};

class SendGroupSMSDetailViewController : public ui::ViewController,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
    Q_OBJECT
public:
    QList<SendGroupSMSDetailListInfo> _tablist;
    ui::TableView* tableView = nullptr;
    QPointer<ui::View> tophead;
    int topHeader = 0;
    QPointer<ui::TextView> sms_content;
    QPointer<ui::Label> schoolL;
    QPointer<ui::Label> smsTypeL;
    QPointer<ui::Label> classL;
    QPointer<ui::View> title_view;

    void loadClassData();
    void gtDetail(int tag);
    void backPage();

    int numberOfRows(ui::TableView&, int) override { return int(_tablist.size()); }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 45; }
    double heightForHeader(ui::TableView&, int) override { return topHeader; }
    ui::View* viewForHeader(ui::TableView&, int) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ui::View* buildHeader();
};

} // namespace notices
