#pragma once
// The details of a notice: a received notice in full, a sent notice with each
// recipient's push and read state, and a parent-group notice with its classes.

#include "models/ReplyModels.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/screens/ViewController.h"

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

//! What both sent-notice details have: the notice's text over a header of
//! labels, a table of 45-point rows over the page picture, the rows asked
//! for when the view loads and shown again a moment later.
class SentNoticeDetail : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    ui::TableView* tableView = nullptr;
    QPointer<ui::TextView> sms_content;
    QPointer<ui::Label> schoolL;
    QPointer<ui::Label> smsTypeL;
    QPointer<ui::Label> classL;
    QPointer<ui::View> title_view;

    virtual void loadClassData() = 0;
    void backPage();

    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 45; }
    ui::View* viewForHeader(ui::TableView&, int) override { return buildHeader(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    //! The table's own settings, before the header is first measured.
    virtual void setUpTable() = 0;
    //! Builds the header (and keeps its height for heightForHeader).
    virtual ui::View* buildHeader() = 0;
    //! The notice's text at the top of `header`, `width` wide, on `background`.
    void addContent(ui::View* header, double width, const QColor& background);
};

class SendSMSDetailViewController : public SentNoticeDetail {
    Q_OBJECT
public:
    QString isParentsGroup;
    QList<SendSMSDetailListInfo> _tablist;
    QPointer<ui::View> headerView;
    double heightOfHeader = 0;
    QPointer<ui::Label> readNumL;
    QPointer<ui::View> groupViewbg;
    QPointer<ui::View> line1;
    QPointer<ui::View> line2;

    void loadClassData() override;
    void callAction(int tag);

    int numberOfRows(ui::TableView&, int) override { return int(_tablist.size()); }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeader(ui::TableView&, int) override { return heightOfHeader; }

protected:
    void setUpTable() override;
    ui::View* buildHeader() override;

private:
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

class SendGroupSMSDetailViewController : public SentNoticeDetail {
    Q_OBJECT
public:
    QList<SendGroupSMSDetailListInfo> _tablist;
    QPointer<ui::View> tophead;
    int topHeader = 0;

    void loadClassData() override;
    void gtDetail(int tag);

    int numberOfRows(ui::TableView&, int) override { return int(_tablist.size()); }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForHeader(ui::TableView&, int) override { return topHeader; }

protected:
    void setUpTable() override;
    ui::View* buildHeader() override;
};

} // namespace notices
