#pragma once

#include "platform/ui/Geometry.h"

#include <optional>
#include <type_traits>

namespace ui::detail {

//! Lookups shared by the table and collection views, whose sections each hold
//! a `cells` vector with one cell per row / item.
template <typename Sections, typename Count>
auto cellAt(const Sections& sections, const IndexPath& ip, Count rowsIn)
{
    using CellPtr = std::remove_cvref_t<decltype(sections[0].cells[0])>;
    if (ip.section < 0 || ip.section >= int(sections.size()) || ip.row < 0 || ip.row >= rowsIn(ip.section))
        return CellPtr(nullptr);
    return sections[size_t(ip.section)].cells[size_t(ip.row)];
}

template <typename Sections, typename Cell>
std::optional<IndexPath> indexPathOf(const Sections& sections, const Cell* cell)
{
    for (size_t s = 0; s < sections.size(); ++s)
        for (size_t i = 0; i < sections[s].cells.size(); ++i)
            if (sections[s].cells[i] == cell)
                return IndexPath{int(s), int(i)};
    return std::nullopt;
}

} // namespace ui::detail
