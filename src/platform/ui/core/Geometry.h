#pragma once

#include <QMarginsF>
#include <QMetaType>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>

namespace ui {

//! Geometry in points: 1 point is 1 device-independent pixel of the phone window.
using Rect = QRectF;
using Point = QPointF;
using Size = QSizeF;

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
    Rect inset(const Rect& r) const { return r.adjusted(left, top, -right, -bottom); }
};

//! A row (or item) in a section of a table or collection view.
struct IndexPath {
    int section = 0;
    int row = 0;
    int item() const { return row; }
    static IndexPath forRow(int row, int section) { return {section, row}; }
    bool operator==(const IndexPath&) const = default;
    auto operator<=>(const IndexPath&) const = default;
};

} // namespace ui

Q_DECLARE_METATYPE(ui::Rect)
