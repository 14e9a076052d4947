#pragma once

#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/screens/ViewController.h"

namespace ui {

class TabBarController;

//! The 49-point bar at the bottom of a tab bar controller.
class TabBar : public View {
    Q_OBJECT
public:
    explicit TabBar(TabBarController* owner, QWidget* parent);
    static constexpr double kHeight = 49;
    void setBarTintColor(const QColor& color);
    //! Colour of the selected item (default the app tint).
    void setSelectedTintColor(const QColor& color);
    void setBackgroundImageNamed(const QString& name);
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    void refresh();
    //! The view of item `index` (a button with the item's title).
    View* itemView(int index) const;

protected:
    void paintContent(QPainter& painter) override;
    void layoutSubviews() override;

private:
    TabBarController* owner_;
    QColor barTint_ = QColor(248, 248, 248);
    QColor selectedTint_;
    QString background_;
    bool translucent_ = true;
    QList<View*> buttons_;
};

//! Screens in tabs; the selected one shows, the others wait.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    explicit TabBarController(QObject* parent = nullptr);

    void setViewControllers(const QList<ViewController*>& controllers);
    QList<ViewController*> viewControllers() const;
    int selectedIndex() const { return selected_; }
    //! Selects in code: does not ask shouldSelect nor tell onDidSelect, as on the phone.
    void setSelectedIndex(int index);
    ViewController* selectedViewController() const;
    void setSelectedViewController(ViewController* controller);
    TabBar* tabBar();
    void setTabBarHidden(bool hidden);
    bool isTabBarHidden() const { return tabBarHidden_; }

    //! A person tapped tab `index`: asks shouldSelect, selects, tells onDidSelect.
    void tapTab(int index);
    std::function<bool(ViewController*)> shouldSelect;
    std::function<void(ViewController*)> onDidSelect;
    //! Hides the bar while the selected navigation stack holds a screen that asks for it.
    void updateBarVisibility();

protected:
    void loadView() override;
    QList<ViewController*> appearanceChildren() const override;
    TabBarController* asTabBarController() override { return this; }

private:
    friend class TabBar;
    void layoutSelected();
    QList<QPointer<ViewController>> controllers_;
    int selected_ = -1;
    TabBar* bar_ = nullptr;
    View* content_ = nullptr;
    bool tabBarHidden_ = false;
};

} // namespace ui
