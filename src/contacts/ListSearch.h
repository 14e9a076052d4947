#pragma once

#include "foundation/RealtimeSearchUtil.h"
#include "foundation/search/TSSearch.h"
#include "platform/services/im/ImMessage.h"

#include <QObject>
#include <QPointer>

namespace contacts {

//! The search of a list screen: a search bar over the list, a results table
//! shown while searching, and the realtime search of the list's items (a
//! case-insensitive substring of each item's text) whose results reach the
//! table on the main queue. Cancel empties the text and stops the search.
class ListSearch : public QObject {
    Q_OBJECT
public:
    ListSearch(ui::ViewController* screen, const ui::Rect& barFrame, const QString& placeholder);
    ~ListSearch() override;

    TSSearchBar* bar() const { return bar_; }
    TSSearchDisplayController* controller() const { return controller_; }

    //! The items searched (read at each key press).
    std::function<QVariantList()> source;
    //! The text of an item the search matches against.
    RealtimeSearchUtil::Selector selector;
    //! A results row for an item.
    std::function<ui::TableViewCell*(ui::TableView& table, const QVariant& item, int row)> cell;
    //! A picked result (the row is deselected and the bar's editing ended first).
    std::function<void(const QVariant& item)> picked;

    //! Runs the search for `text` as a key press would.
    void search(const QString& text);

private:
    QPointer<TSSearchBar> bar_;
    TSSearchDisplayController* controller_ = nullptr;
};

//! Sets `search` up over a screen's IM groups, matched on their subjects:
//! result rows show the picture `image` names and the subject; `picked` opens one.
void searchGroups(ListSearch& search, std::function<QList<platform::im::Group>()> groups,
                  std::function<QString(const platform::im::Group&)> image,
                  std::function<void(const platform::im::Group&)> picked);

} // namespace contacts
