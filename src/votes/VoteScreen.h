#pragma once
// The frame of every vote screen: its own 64-point title bar (RGB 74,174,204)
// with a back button, the system navigation bar hidden while it shows.

#include "platform/ui/screens/ViewController.h"

#include <QString>

namespace ui {
class Button;
class Label;
class View;
}

namespace votes {

//! The vote lists reload their first page when they next come into view.
inline const QString kRefreshVoteList = QStringLiteral("KNOTIFICATION_REFLESH_VOTELIST");

class VoteScreen : public ui::ViewController {
    Q_OBJECT
public:
    explicit VoteScreen(const QString& title, QObject* parent = nullptr);

    ui::View* navigationBarView() const { return bar_; }
    ui::Label* barTitleLabel() const { return title_; }
    ui::Button* barBackButton() const { return back_; }
    //! The back button: pops this screen, animated.
    virtual void backAction();
    //! Where content starts below the bar.
    static constexpr double kBarHeight = 64;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    //! A button on the right of the bar.
    ui::Button* addBarButton(const QString& title, std::function<void()> action);

private:
    QString barTitle_;
    ui::View* bar_ = nullptr;
    ui::Label* title_ = nullptr;
    ui::Button* back_ = nullptr;
};

//! A filled button with white title and rounded corners (the screens' bottom actions).
ui::Button* actionButton(const QString& title, const ui::Rect& frame, QWidget* parent, const QColor& colour);

//! Walks the navigation stack from the bottom to the first screen of type T.
template <class T>
T* firstOnStack(ui::ViewController* from);

//! Hands a text to the message overlay and the loading spinner.
void showContent(const QString& text);
void showLoading(const QString& text = QStringLiteral("加载中...."));
void hideLoading();

} // namespace votes

#include "platform/ui/navigation/NavigationController.h"

template <class T>
T* votes::firstOnStack(ui::ViewController* from)
{
    ui::NavigationController* nav = from ? from->navigationController() : nullptr;
    if (!nav)
        return nullptr;
    for (ui::ViewController* vc : nav->viewControllers())
        if (auto* t = qobject_cast<T*>(vc))
            return t;
    return nullptr;
}
