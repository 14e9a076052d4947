#pragma once

#include "models/reply/SessionModels.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QList>
#include <QPointer>

namespace ui {
class RefreshHeader;
}

namespace shell {

//! "消息": the messages the platform pushed to the user, newest first, 20 a
//! page, with "点击加载更多" for older ones. Presented modally in a plain
//! navigation controller; each appearance and each pull show the newest page.
class MyNoticeViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    MyNoticeViewController();

    static constexpr int kPageSize = 20;

    void refresh();
    void getListData(const QString& msgid, const QString& pagesize, const QString& dtype);
    //! Applies a page in the mode of the request that fetched it.
    void goShowList(const QList<MyNotifyInfo>& page, int mode);
    void backPage();

    const QList<MyNotifyInfo>& list() const { return _tablist; }
    bool hasMore() const { return b_more; }
    QString anchor() const { return msgid; }
    ui::TableView* tableView() const { return table_; }
    //! The date part of a push time ("2026-12-15 10:00" gives "2026-12-15").
    static QString dateText(const QString& requestdate);
    //! Whether a section is the load-more row.
    bool isLoadMoreSection(int section) const;

    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int) override { return 1; }
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    QString titleForHeader(ui::TableView&, int) override { return QString(""); }
    double heightForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

private:
    void endLoading();
    QList<MyNotifyInfo> _tablist;
    bool b_more = true;
    QString msgid;
    //! The mode of the latest request: 0 newest page (replaces), 1 older page (appends).
    int ReceCommentViewtype = 0;
    //! Counts the requests; only the reply of the latest one is applied.
    quint64 requestSeq_ = 0;
    ui::TableView* table_ = nullptr;
    ui::RefreshHeader* refreshHeader_ = nullptr;
    QPointer<ui::View> overlay_;
};

} // namespace shell
