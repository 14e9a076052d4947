/*
 * Builds the class circle's shared buttons, title bar and picture pickers, and its three pop-ups.
 * The pop-ups size themselves from the device screen, are put on a parent view or the application
 * window by addTo, and report through std::function members. ClassPopSelectView and
 * DataItemSelectView free themselves once they are done, while ClassActionView leaves that to its
 * callback. For this reason the handlers copy what they need out of the object before anything can
 * delete it.
 */
#include "classcircle/ClassCircleViews.h"

#include "foundation/AppWindow.h"
#include "platform/core/Bundle.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Window.h"

namespace classcircle {

namespace {

ui::Size screenSize()
{
    const QSize size = platform::Device::screenSize();
    return ui::Size(size.width(), size.height());
}

// Puts a view on its parent, or on the application window when the parent is null. The explicit
// show() matters because a Qt child added to a parent that is already visible stays hidden without
// it, and raise() puts it over its siblings.
void addTo(ui::View* view, ui::View* parent)
{
    if (parent)
        parent->addSubview(view);
    else if (ui::Window* window = AppWindow::window())
        window->addSubview(view);
    view->show();
    view->raise();
}

} // namespace

QColor orangeTitle() { return QColor(255, 128, 0); }
QColor darkGreyTitle() { return QColor(85, 85, 85); }

// The button comes back without a parent, so the caller must add it to a view or free it. An empty
// action is left out, which gives a button that does nothing when tapped.
ui::Button* actionButton(const QString& title, const QColor& titleColor, const QColor& background,
                         std::function<void()> action)
{
    auto* button = new ui::Button;
    button->setBackgroundColor(background);
    button->setTitle(title);
    button->setTitleColor(titleColor);
    button->setFont(ui::Font::systemFont(13));
    if (action)
        button->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    return button;
}

// Reads the root's width once, so the root needs its final width before the call. The 64 points
// are a 20-point strip at the top and a 44-point row for the button and the title.
ui::View* circleTitleBar(ui::View* root, const QString& text, ui::Label** title, std::function<void()> back)
{
    const double W = root->width();
    auto* bar = new ui::View(ui::Rect(0, 0, W, 64), root);
    bar->setBackgroundColor(QColor(74, 174, 204));
    auto* backButton = new ui::Button(ui::Rect(0, 20, 44, 44), bar);
    backButton->setImageNamed(QStringLiteral("classcircle_back"));
    backButton->setAccessibilityLabel(QStringLiteral("返回"));
    backButton->addAction(ui::ControlEvent::TouchUpInside, std::move(back));
    // Equal insets of 60 keep the title centred on the bar and clear of the back button: at a
    // width of 320 the label runs from 60 to 260.
    auto* label = new ui::Label(text, ui::Rect(60, 20, W - 120, 44), bar);
    label->setTextColor(Qt::white);
    label->setFont(ui::Font::boldSystemFont(18));
    label->setTextAlignment(ui::TextAlignment::Center);
    // Callers that never change the title may pass null.
    if (title)
        *title = label;
    return bar;
}

void presentCamera(ui::ViewController* presenter, ui::ImagePickerControllerDelegate* delegate)
{
    using Picker = ui::ImagePickerController;
    // Checked before a picker is made, so a device without a camera gets the alert and nothing is
    // presented.
    if (!Picker::isSourceTypeAvailable(Picker::SourceType::Camera)) {
        (new ui::AlertView(QString(), QStringLiteral("该设备不支持拍照功能"), nullptr, QStringLiteral("好")))->show();
        return;
    }
    auto* picker = new Picker;
    picker->setSourceType(Picker::SourceType::Camera);
    picker->navigationBar()->setItemTintColor(Qt::white);
    // Without a front camera the picker keeps its default device.
    if (Picker::isCameraDeviceAvailable(Picker::CameraDevice::Front))
        picker->setCameraDevice(Picker::CameraDevice::Front);
    picker->setMediaTypes({QStringLiteral("public.image")});
    picker->setDelegate(delegate);
    presenter->presentViewController(picker, true);
}

void presentLibrary(ui::ViewController* presenter, ui::ImagePickerControllerDelegate* delegate)
{
    using Picker = ui::ImagePickerController;
    auto* picker = new Picker;
    picker->navigationBar()->setItemTintColor(QColor(74, 174, 204));
    picker->navigationBar()->setBackgroundImage(ui::Image::named(QStringLiteral("titleBar")).stretchable(1, 20));
    picker->setSourceType(Picker::SourceType::PhotoLibrary);
    // The white tint is the one that stays.
    picker->navigationBar()->setItemTintColor(Qt::white);
    picker->setMediaTypes({QStringLiteral("public.image")});
    picker->setDelegate(delegate);
    presenter->presentViewController(picker, true);
}

// ---------------------------------------------------------------------------------------------

ClassActionView::ClassActionView(const QList<ui::View*>& views, bool isCanRemove)
{
    // The two modes differ in what this view covers. With isCanRemove it fills the screen and the
    // panel sits at its bottom; otherwise the view is no larger than the panel, so the rest of the
    // screen is left uncovered.
    const ui::Size s = screenSize();
    // Each row takes 40, and the last 43 are a 3-point gap and the 40-point cancel button. Three
    // views give 163: rows from 0 to 120, then cancel from 123 to 163.
    const double panelHeight = 40.0 * double(views.size()) + 43;
    if (isCanRemove) {
        setFrame(ui::Rect(0, 0, s.width(), s.height()));
        setBackgroundColor(QColor(1, 1, 1, qRound(0.3 * 255)));
        // Made before the panel, so the panel stacks above it. The tap recogniser sits on this
        // sibling and not on the whole view, which keeps it apart from the panel's own buttons.
        auto* backdrop = new ui::View(bounds(), this);
        backdrop->setUserInteractionEnabled(true);
        backdrop->addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { tappedCancel(); }));
        panel_ = new ui::View(ui::Rect(0, s.height() - panelHeight, s.width(), panelHeight), this);
    } else {
        // The frame must be set first, because the panel takes its size from bounds() on the next
        // line.
        setFrame(ui::Rect(0, s.height() - panelHeight, s.width(), panelHeight));
        panel_ = new ui::View(bounds(), this);
    }
    panel_->setCornerRadius(4);
    panel_->setClipsToBounds(true);
    for (int i = 0; i < views.size(); ++i) {
        ui::View* view = views[i];
        panel_->addSubview(view);
        view->setFrame(ui::Rect(0, 40.0 * i, s.width(), 40));
        view->show();
        // The last row gets no separator, so a single view has none at all.
        if (i + 1 < views.size()) {
            // Lies on the row's bottom point, 39 to 40, as a child of the row. It takes no
            // touches, so a tap there is left to the row.
            auto* line = new ui::View(ui::Rect(15, 39, s.width() - 30, 1), view);
            line->setBackgroundColor(QColor(209, 212, 214));
            line->setUserInteractionEnabled(false);
        }
    }
    cancel_ = actionButton(QStringLiteral("取消"), darkGreyTitle(),
                           isCanRemove ? QColor(Qt::white) : QColor(239, 239, 239), [this] { tappedCancel(); });
    panel_->addSubview(cancel_);
    cancel_->setFrame(ui::Rect(0, panelHeight - 40, s.width(), 40));
    cancel_->setCornerRadius(4);
}

void ClassActionView::showinView(ui::View* view) { addTo(this, view); }

void ClassActionView::tappedCancel()
{
    // With no callback set, neither the cancel button nor the backdrop does anything.
    if (cancelActionCallBack) {
        // The callback usually removes and frees this panel.
        auto callback = cancelActionCallBack;
        // Runs the local copy, so the closure outlives the member it came from. Touch no member
        // after this call.
        callback();
    }
}

// ---------------------------------------------------------------------------------------------

ClassPopSelectView::ClassPopSelectView(const ui::Rect&, const QVariant& manageflag)
{
    // The frame argument is ignored: the view covers the whole screen so that it can catch taps
    // beside the menu.
    const ui::Size s = screenSize();
    setFrame(ui::Rect(0, 0, s.width(), s.height()));
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(true);
    // A tap beside the menu closes it; the menu's buttons keep their taps.
    auto* tap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { tappedCancel(); });
    tap->setDelegate(&ui::ControlsKeepTouches::shared());
    addGestureRecognizer(tap);

    // Accepts the flag as text or as another type. The text " 1 " is trimmed and read as 1. A bool
    // true turns into the text "true", which is no number, so the second test reads it as an
    // integer instead. An invalid or unreadable value counts as no manager.
    const bool manager = manageflag.toString().trimmed().toInt() == 1 || (manageflag.typeId() != QMetaType::QString
                                                                             && manageflag.toInt() == 1);
    // At the top right: 10 pt from the screen's right edge on every width.
    menu_ = new ui::ImageView(ui::Rect(s.width() - 90, 64, 80, manager ? 117 : 90), this);
    menu_->setImage(ui::Image::named(QStringLiteral("class_action_bg")).stretchable(20, 20));
    menu_->setUserInteractionEnabled(true);
    // The pointers refer to string literals, which live as long as the program, so the list can be
    // copied freely.
    struct Item {
        const char16_t* title;
        const char* image;
        int tag;
    };
    // The tags are what buttonCallBack receives, and they don't follow the order on screen. Moving
    // an item is harmless, but changing its tag changes what the callback is told.
    QList<Item> shown = {{u" 我的动态", "class_my", 3}, {u" 筛选班级", "class_select", 4}, {u" 我的收藏", "class_fav", 6}};
    if (manager)
        shown.append({u" 动态管理", "class_man", 5});
    // Rows are 27 high and start 5 down. Three end at 86 in a menu of 90 and four at 113 in one of
    // 117, so a further item needs a taller menu.
    for (int i = 0; i < shown.size(); ++i) {
        auto* button = new ui::Button(ui::Rect(0, 5 + 27.0 * i, 80, 27), menu_);
        button->setTitle(QString::fromUtf16(shown[i].title));
        button->setTitleColor(Qt::white);
        button->setFont(ui::Font::systemFont(12));
        button->setImage(ui::Image::named(QString::fromLatin1(shown[i].image)));
        button->setTag(shown[i].tag);
        // Copied by value because the list is gone when the button is tapped.
        const int tag = shown[i].tag;
        button->addAction(ui::ControlEvent::TouchUpInside, [this, tag] { buttonAction(tag); });
        if (i + 1 < shown.size()) {
            auto* line = new ui::ImageView(ui::Rect(5, 26, 70, 1), button);
            line->setImage(ui::Image::named(QStringLiteral("class_line")));
        }
        items_.append(button);
    }
}

// A null parent sends the menu to the application window.
void ClassPopSelectView::show() { addTo(this, nullptr); }

// Treat the menu as gone after this call; buttonAction copies its callback first for that reason.
void ClassPopSelectView::tappedCancel() { removeFromSuperviewAndDelete(); }

void ClassPopSelectView::buttonAction(int tag)
{
    // The copy comes first because closing deletes the member. The callback then runs after the
    // menu has been removed, so whatever it opens does not share the screen with it.
    auto callback = buttonCallBack;
    tappedCancel();
    if (callback)
        callback(tag);
}

// ---------------------------------------------------------------------------------------------

DataItemSelectView::DataItemSelectView(const QStringList& items, int selectIndex)
    : mDataAry(items)
    , mSelectIndex(selectIndex)
{
    // The items and the chosen index are already stored by the initialiser list, which
    // reloadData() at the end depends on, since this object is the table's data source.
    const ui::Size s = screenSize();
    setFrame(ui::Rect(0, 0, s.width(), s.height()));
    setBackgroundColor(QColor(1, 1, 1, qRound(0.5 * 255)));
    setUserInteractionEnabled(true);
    // Made before the table, so the table lies over it and a tap on a row is not taken as a tap on
    // the backdrop.
    auto* cancelLayer = new ui::View(bounds(), this);
    cancelLayer->setUserInteractionEnabled(true);
    cancelLayer->addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { tappedCancel(); }));
    const double width = s.width() - 40;
    // Centred with 20 points free at each side. The height of 90 shows two rows of 45; longer
    // lists have to scroll. On a 375 by 667 screen the table is 335 wide and starts at 20, 288.5.
    table_ = new ui::TableView(ui::Rect((s.width() - width) / 2, (s.height() - 90) / 2, width, 90),
                               ui::TableViewStyle::Plain, this);
    table_->setCornerRadius(4);
    table_->setClipsToBounds(true);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->reloadData();
}

void DataItemSelectView::show() { addTo(this, nullptr); }

void DataItemSelectView::tappedCancel() { removeFromSuperviewAndDelete(); }

ui::TableViewCell* DataItemSelectView::cellForRow(ui::TableView& table, const ui::IndexPath& indexPath)
{
    ui::TableViewCell* cell = table.dequeueReusableCell(QStringLiteral("Cell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Subtitle, QStringLiteral("Cell"));
    for (QObject* child : cell->contentView()->children()) {
        if (auto* view = qobject_cast<ui::ImageView*>(child); view && view->objectName() == QLatin1String("mark"))
            view->removeFromSuperviewAndDelete();
    }
    auto* mark = new ui::ImageView(ui::Rect(9, 9, 20, 20), cell->contentView());
    // The name is how the loop above recognises an old mark in a reused cell and leaves the cell's
    // other image views alone.
    mark->setObjectName(QStringLiteral("mark"));
    // An index outside the list, such as -1, matches no row, so every row shows the unselected
    // picture.
    mark->setImage(ui::Image::named(indexPath.row == mSelectIndex ? QStringLiteral("classClrcle_select")
                                                                  : QStringLiteral("classClrcle_unselect")));
    // The leading spaces move the text clear of the mark, which ends at 29. value() answers an
    // empty string for a row past the end.
    cell->textLabel()->setText(QStringLiteral("         %1").arg(mDataAry.value(indexPath.row)));
    return cell;
}

void DataItemSelectView::didSelectRow(ui::TableView&, const ui::IndexPath& indexPath)
{
    // The callback and the row are copied out before either can go away with the view. Unlike the
    // menu, this list reports first and closes afterwards, so the callback must leave the view
    // alive for tappedCancel().
    auto callback = dataItemSelectCallBack;
    const int row = indexPath.row;
    if (callback)
        callback(row);
    tappedCancel();
}

} // namespace classcircle
