#pragma once

#include "platform/ui/core/View.h"

#include <QPointer>

namespace ui {

class BarButtonItem;

//! The bar of items at the bottom of a navigation controller (or anywhere):
//! titles, images and custom views from left to right; flexible spaces share
//! what room is left, fixed spaces take their width. A navigation controller
//! shows its top screen's toolbarItems() here while the toolbar is not hidden
//! (NavigationController::setToolbarHidden).
class Toolbar : public View {
    Q_OBJECT
public:
    explicit Toolbar(const Rect& frame = {}, QWidget* parent = nullptr);
    static constexpr double kHeight = 44;
    static constexpr double kEdgeMargin = 12;
    static constexpr double kItemSpacing = 8;

    QList<BarButtonItem*> items() const;
    //! Shows `items` (not owned; a screen's toolbar items belong to the screen).
    void setItems(const QList<BarButtonItem*>& items, bool animated = false);
    QColor barTintColor() const { return barTint_; }
    void setBarTintColor(const QColor& color);
    //! Colour of the item titles and images (default the app tint).
    void setItemTintColor(const QColor& color);
    QColor itemTintColor() const;
    //! Translucent (the default): the screen's view runs on under the toolbar;
    //! opaque: it ends above it.
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    //! The view standing for each item, in item order (null for spaces).
    QList<View*> itemViews() const { return views_; }

protected:
    void paintContent(QPainter& painter) override;
    void layoutSubviews() override;

private:
    void rebuild();
    QList<QPointer<BarButtonItem>> items_;
    QList<View*> views_;
    QList<QPointer<View>> borrowed_;
    QColor barTint_ = QColor(248, 248, 248);
    QColor itemTint_;
    bool translucent_ = true;
};

} // namespace ui
