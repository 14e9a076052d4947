/*
 * Declares two list screens built on one abstract base, and a separate scrolling detail screen.
 * The base serves as data source and delegate for its table and turns its string array into
 * sections, one card per section. What differs between the lists, the bar and the card texts, goes
 * through virtual hooks that the subclasses override. The detail screen stands apart from that
 * base and shares no state with it.
 */
#pragma once
// Sample vote screens with fixed content (no server, no state): a vote list,
// the own votes and a vote detail with a thank-you view. Nothing opens them.

#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

namespace ui {
class Button;
class Label;
class ScrollView;
}

class VoteListViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    // Default reuse identifier; a table has to register and dequeue the cell under the same
    // string.
    static constexpr const char* kReuseIdentifier = "VoteListViewCell";
    explicit VoteListViewCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    ui::Label* titleLabel = nullptr;
    ui::Label* contentLabel = nullptr;
    ui::Label* statusLabel = nullptr;
    ui::Button* deleteBtn = nullptr;
};

namespace votes {
//! The sample lists: `count` cards under "2月4日 17:08" headers.
class SampleVoteList : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
    Q_OBJECT
public:
    SampleVoteList(int count, QObject* parent = nullptr);
    // Its size is the number of sections, so a change here needs a table reload to show.
    QStringList m_array;
    ui::TableView* m_tableView = nullptr;
    void backBtnClicked();

    // One section per entry and one row per section, so that each card gets its own 40-point
    // header; 3 entries take 3 * (40 + 180) = 660 points.
    int numberOfSections(ui::TableView&) override { return int(m_array.size()); }
    int numberOfRows(ui::TableView&, int) override { return 1; }
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 180; }
    double heightForHeader(ui::TableView&, int) override { return 40; }
    ui::View* viewForHeader(ui::TableView&, int) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;

protected:
    void viewDidLoad() override;
    virtual void initNaviView();
    // Pure virtual, so the base can't be created by itself; a subclass puts its own texts into the
    // card here.
    virtual void fill(VoteListViewCell* cell) = 0;
    ui::Button* barButton(std::function<void()> action);
};
} // namespace votes

class VoteListViewController : public votes::SampleVoteList {
    Q_OBJECT
public:
    explicit VoteListViewController(QObject* parent = nullptr) : SampleVoteList(8, parent) {}
    void meBtnClicked();
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;

protected:
    void initNaviView() override;
    void fill(VoteListViewCell* cell) override;
};

class MyVoteListViewController : public votes::SampleVoteList {
    Q_OBJECT
public:
    explicit MyVoteListViewController(QObject* parent = nullptr) : SampleVoteList(3, parent) {}

protected:
    void initNaviView() override;
    void fill(VoteListViewCell* cell) override;
};

class VoteDetailViewController : public ui::ViewController {
    Q_OBJECT
public:
    explicit VoteDetailViewController(QObject* parent = nullptr);
    ui::ScrollView* m_scrollView = nullptr;
    ui::View* m_backView = nullptr;
    ui::Button* submitButton = nullptr;
    // Reads no choice and sends nothing itself; the tap goes straight to reloadBackView().
    void submitBtnClicked() { reloadBackView(); }
    void reloadBackView();
    void backBtnClicked();

protected:
    void viewDidLoad() override;
};
