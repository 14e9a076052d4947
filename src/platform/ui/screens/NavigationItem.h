#pragma once

#include "platform/ui/core/View.h"

#include <QObject>
#include <QPointer>

namespace ui {

enum class BarButtonStyle { Plain, Bordered, Done };
enum class BarButtonSystemItem { Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Refresh, Action };

//! An item of a navigation bar or toolbar: a title, an image, or a custom view.
class BarButtonItem : public QObject {
    Q_OBJECT
public:
    BarButtonItem(const QString& title, std::function<void()> action = {}, QObject* parent = nullptr);
    //! Deletes a custom view that is not in use elsewhere.
    ~BarButtonItem() override;
    //! An image item ("back.png", an icon name of the bundle).
    static BarButtonItem* withImage(const QString& imageName, std::function<void()> action = {});
    static BarButtonItem* withCustomView(View* view);
    static BarButtonItem* withSystemItem(BarButtonSystemItem item, std::function<void()> action = {});

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString imageName() const { return image_; }
    void setImageName(const QString& name);
    View* customView() const { return custom_; }
    void setCustomView(View* view);
    BarButtonSystemItem systemItem() const { return system_; }
    bool isSpace() const { return space_; }
    double width = 0; //!< fixed space width
    BarButtonStyle style = BarButtonStyle::Plain;
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int tag = 0;
    QColor tintColor;
    void setAction(std::function<void()> action) { action_ = std::move(action); }
    //! What a tap does.
    void trigger();

signals:
    void changed();

private:
    BarButtonItem() = default;
    QString title_;
    QString image_;
    QPointer<View> custom_;
    BarButtonSystemItem system_ = BarButtonSystemItem::Done;
    bool space_ = false;
    bool enabled_ = true;
    std::function<void()> action_;
};

//! What the navigation bar shows for a screen.
class NavigationItem : public QObject {
    Q_OBJECT
public:
    explicit NavigationItem(QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    View* titleView() const { return titleView_; }
    void setTitleView(View* view);

    BarButtonItem* leftBarButtonItem() const { return left_.isEmpty() ? nullptr : left_.first(); }
    BarButtonItem* rightBarButtonItem() const { return right_.isEmpty() ? nullptr : right_.first(); }
    void setLeftBarButtonItem(BarButtonItem* item);
    void setRightBarButtonItem(BarButtonItem* item);
    //! Left items from the left edge inwards, right items from the right edge inwards.
    void setLeftBarButtonItems(const QList<BarButtonItem*>& items);
    void setRightBarButtonItems(const QList<BarButtonItem*>& items);
    QList<BarButtonItem*> leftBarButtonItems() const;
    QList<BarButtonItem*> rightBarButtonItems() const;
    //! The item that stands for this screen on the back button of the next one.
    BarButtonItem* backBarButtonItem() const { return back_; }
    void setBackBarButtonItem(BarButtonItem* item);
    bool hidesBackButton() const { return hidesBack_; }
    void setHidesBackButton(bool hides);

signals:
    void changed();

private:
    void adopt(BarButtonItem* item);
    QString title_;
    QPointer<View> titleView_;
    QList<QPointer<BarButtonItem>> left_;
    QList<QPointer<BarButtonItem>> right_;
    QPointer<BarButtonItem> back_;
    bool hidesBack_ = false;
};

//! What a tab shows for its screen.
class TabBarItem : public QObject {
    Q_OBJECT
public:
    explicit TabBarItem(QObject* parent = nullptr) : QObject(parent) {}
    TabBarItem(const QString& title, const QString& imageName, int tag, QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString imageName() const { return image_; }
    void setImageName(const QString& name);
    QString selectedImageName() const { return selectedImage_; }
    void setSelectedImageName(const QString& name);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    //! Text of the red badge; null or empty shows none.
    QString badgeValue() const { return badge_; }
    void setBadgeValue(const QString& value);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

signals:
    void changed();

private:
    QString title_;
    QString image_;
    QString selectedImage_;
    QString badge_;
    int tag_ = 0;
    bool enabled_ = true;
};

} // namespace ui
