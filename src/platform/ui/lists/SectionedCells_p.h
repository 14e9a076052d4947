#pragma once

#include "platform/ui/core/Geometry.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace ui::detail {

//! Where a cell rests while its row or item is off screen.
enum class CellRest { None, Pooled, Parked };

//! The reuse pool shared by the table and collection views. A cell whose row
//! leaves the screen comes here hidden: by its reuse identifier into the pool
//! that dequeueReusableCell() takes from, or, without one, parked (a data source
//! that keeps its own fixed cells hands them back; the oldest parked cells
//! beyond kParked are freed). Cells stay children of their list's content view.
template <typename Cell>
class CellPool {
public:
    static constexpr size_t kParked = 64;

    //! A pooled cell of `identifier`, or null.
    Cell* take(const QString& identifier)
    {
        auto it = pool_.find(identifier);
        if (it == pool_.end())
            return nullptr;
        while (!it->isEmpty()) {
            QPointer<Cell> cell = it->takeLast();
            if (cell) {
                cell->rest_ = CellRest::None;
                return cell;
            }
        }
        return nullptr;
    }

    void put(Cell* cell)
    {
        if (!cell || cell->rest_ != CellRest::None)
            return;
        cell->setHidden(true);
        if (cell->reuse_.isEmpty()) {
            cell->rest_ = CellRest::Parked;
            parked_.push_back(cell);
            while (parked_.size() > kParked) {
                QPointer<Cell> old = parked_.front();
                parked_.pop_front();
                if (old && old->rest_ == CellRest::Parked)
                    old->deleteLater();
            }
            return;
        }
        cell->rest_ = CellRest::Pooled;
        pool_[cell->reuse_].append(cell);
    }

    //! Takes a resting cell out again (a data source handed it back without dequeuing).
    void unrest(Cell* cell)
    {
        if (cell->rest_ == CellRest::Pooled) {
            auto it = pool_.find(cell->reuse_);
            if (it != pool_.end())
                it->removeAll(cell);
        } else if (cell->rest_ == CellRest::Parked) {
            parked_.erase(std::remove(parked_.begin(), parked_.end(), QPointer<Cell>(cell)), parked_.end());
        }
        cell->rest_ = CellRest::None;
    }

    //! Takes in a cell the data source handed out for a row coming on screen:
    //! out of the pool, off another row it may have shown, into `list`'s content.
    template <typename Map, typename List>
    void adopt(Map& visible, Cell* cell, List& list)
    {
        if (auto old = visible.find(cell->indexPath_); old != visible.end() && old->second == cell)
            visible.erase(old);
        unrest(cell);
        if (cell->parentWidget() != list.contentView())
            list.addSubview(cell);
    }

    //! A cell handed out while the list changed under the call: it goes back,
    //! unless it shows another row already.
    template <typename Map, typename List>
    void abandon(const Map& visible, Cell* cell, List& list)
    {
        if (!cell)
            return;
        if (!cell->parentWidget()) {
            cell->deleteLater();
            return;
        }
        auto shown = visible.find(cell->indexPath_);
        if (cell->parentWidget() == list.contentView() && (shown == visible.end() || shown->second != cell))
            put(cell);
    }

    //! The cell shown for `ip` in `visible` (keyed by index path), or null.
    template <typename Map>
    static Cell* shownAt(const Map& visible, const IndexPath& ip)
    {
        auto it = visible.find(ip);
        return it != visible.end() ? it->second.data() : nullptr;
    }

    //! The row or item `cell` shows in `visible`, if it shows one.
    template <typename Map>
    static std::optional<IndexPath> pathOf(const Map& visible, const Cell* cell)
    {
        if (!cell)
            return std::nullopt;
        auto it = visible.find(cell->indexPath_);
        if (it != visible.end() && it->second == cell)
            return it->first;
        return std::nullopt;
    }

    //! Cells resting now (pooled and parked).
    int size() const
    {
        int n = 0;
        for (const auto& list : pool_)
            n += int(list.size());
        return n + int(parked_.size());
    }

private:
    QHash<QString, QList<QPointer<Cell>>> pool_;
    std::deque<QPointer<Cell>> parked_;
};

//! Gives back the cells of `visible` (keyed by index path) whose path is not
//! among `wanted` (sorted).
template <typename Map, typename Recycle>
void dropUnwanted(Map& visible, const std::vector<IndexPath>& wanted, Recycle recycle)
{
    for (auto it = visible.begin(); it != visible.end();) {
        if (!it->second || !std::binary_search(wanted.begin(), wanted.end(), it->first)) {
            auto* c = it->second.data();
            it = visible.erase(it);
            recycle(c);
        } else {
            ++it;
        }
    }
}

} // namespace ui::detail
