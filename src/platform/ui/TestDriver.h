#pragma once

#include "platform/ui/Geometry.h"

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ui {

class AlertView;
class ActionSheet;
class ImageCropperViewController;
class ImagePickerController;
class Button;
class Label;
class NavigationController;
class TableView;
class TextField;
class TextView;
class View;
class ViewController;
class Window;

//! Drives the kit as a person would, for screen tests: taps land on whatever
//! lies on top at that point of the screen (an overlay blocks them, as it
//! would a finger), typing goes through the fields' should-change hooks.
//! Every call runs the main queue afterwards; transitions still need
//! settle() (or advance()) to finish, since they run on the virtual clock.
class TestDriver {
public:
    //! Puts the kit back to its start state: no phone window, no alerts, no
    //! keyboard, animations on. Call in SetUp() of a screen test.
    static void resetKit();
    //! A window (made key and visible) with `root` as its root screen; the
    //! phone window is shown (off screen under the offscreen platform).
    static Window* showInWindow(ViewController* root);
    //! Lets running transitions and animations finish (advances the virtual clock 1 s).
    static void settle(double seconds = 1.0);

    // Touch ------------------------------------------------------------------
    //! Taps the centre of `view` on the screen; false when something else lies
    //! on top there (the tap then goes to that) or the view is not on screen.
    static bool tap(View* view);
    //! Taps a point of the phone screen.
    static void tapAt(const Point& screenPoint);
    static void longPress(View* view, double seconds = 1.0);
    //! Drags from one screen point to another (scroll views take drags over).
    static void drag(const Point& from, const Point& to, int steps = 8);
    //! Taps the first visible view whose accessible text (title, label) is `text`.
    static bool tapText(const QString& text, QWidget* within = nullptr);
    //! Presses the accessibility action of a view (as a screen reader would).
    static bool press(View* view);
    static void pressEscape();

    // Two fingers -----------------------------------------------------------
    //! Pinches `view` from its middle until the fingers stand `scale` times as far apart.
    static void pinch(View* view, double scale, int steps = 8);
    //! Drags two fingers from the middle of `view` by `delta`.
    static void twoFingerDrag(View* view, const Point& delta, int steps = 8);

    // Picker, camera, cropper ----------------------------------------------------
    //! Lets the photo library's reads and thumbnail decodes finish and hands them over.
    static void waitForMedia();
    //! In a library picker: opens the album `album` and picks its item `index`
    //! (oldest first); a saved-photos picker picks from its one album.
    static bool pickFromLibrary(ImagePickerController* picker, const QString& album, int index);
    //! Presses the shutter of a camera picker.
    static bool takePicture(ImagePickerController* picker);
    //! Sets the cropper's zoom and offset, then presses "确定".
    static bool crop(ImageCropperViewController* cropper, double zoom, const Point& offset);

    // Typing -----------------------------------------------------------------
    //! Focuses the field (keyboard comes up) and types `text` character by character.
    static bool type(TextField* field, const QString& text);
    static bool type(TextView* view, const QString& text);
    //! Composes `letters` one at a time as the input method does: the field's
    //! marked text grows, each step an editing change; nothing is committed.
    static bool compose(TextField* field, const QString& letters);
    static bool compose(TextView* view, const QString& letters);
    //! Ends the composition with `candidate` chosen (null: the letters as typed).
    static bool commitComposition(TextField* field, const QString& candidate = QString());
    static bool commitComposition(TextView* view, const QString& candidate = QString());
    static void clear(TextField* field);
    static void pressReturn(TextField* field);

    // Tables -----------------------------------------------------------------
    //! Scrolls the row on screen (as a person would) and taps it.
    static bool selectRow(TableView* table, int row, int section = 0);
    static bool swipeDelete(TableView* table, int row, int section = 0);
    //! Texts of each row's labels, joined with " | " per row, section by section;
    //! rows off screen are read through the data source (the list does not scroll).
    static QStringList rowTexts(TableView* table, int section = -1);

    // Alerts -------------------------------------------------------------------
    //! The alert shown now (null when none).
    static AlertView* currentAlert();
    static ActionSheet* currentActionSheet();
    //! Taps button `index` of the alert shown now, once it has come in (0.35 s).
    static bool tapAlertButton(int index);
    static bool tapActionSheetButton(int index);

    // Edit menu ------------------------------------------------------------------
    //! Taps the edit menu's item `title`; false when the menu is hidden, has no
    //! such item, or something covers it.
    static bool tapMenuItem(const QString& title);
    //! The titles of the edit menu's items while it shows.
    static QStringList menuItemTitles();

    // Reading the screen ---------------------------------------------------------
    //! The accessible texts of the visible views inside `root` (labels, buttons,
    //! fields), top to bottom then left to right.
    static QStringList visibleTexts(QWidget* root = nullptr);
    //! Whether some visible view inside `root` shows exactly `text`.
    static bool showsText(const QString& text, QWidget* root = nullptr);
    //! What the accessibility bus shows below `root` (the phone window when
    //! null), depth first: one line "<role> <name>" per visible node, the
    //! role as Qt names it ("EditableText 请输入用户名", "Button 登录").
    static QStringList accessibilityTree(QWidget* root = nullptr);
    //! Every node of `role` below `root` as the bus has them, depth first,
    //! those marked invisible included (a tool may still read and press them).
    static QList<QAccessibleInterface*> accessibleNodes(QWidget* root, QAccessible::Role role);
    static ViewController* topScreen(NavigationController* nav);

    // The navigation bar as drawn --------------------------------------------------
    //! The title the bar shows now: its title label, or the texts of the title
    //! view in its place; empty while the bar is not on screen.
    static QString navigationTitle(NavigationController* nav);
    //! The label that draws the title now (the title label, or a title view
    //! that is a label); null when none shows.
    static Label* navigationTitleLabel(NavigationController* nav);
    //! The buttons the bar shows now, left to right: the back button, the
    //! left and the right items (custom views as they are).
    static QList<View*> navigationBarButtons(NavigationController* nav);
    //! Their texts: a button's title, else its name or picture's name; the
    //! texts of a custom view.
    static QStringList navigationBarButtonTitles(NavigationController* nav);
    //! Taps the drawn bar button whose text is `text`; false when none shows.
    static bool tapNavigationBarButton(NavigationController* nav, const QString& text);
    //! The first visible view of type T inside `root` (null when none).
    template <typename T>
    static T* find(QWidget* root, const std::function<bool(T*)>& match = {});
    //! Where `view` stands on the phone screen.
    static Rect screenFrame(const View* view);
    //! Whether `view` and all its ancestors are shown (and not fully transparent).
    static bool isOnScreen(const View* view);
    //! Renders the phone screen to a PNG file; true when written.
    static bool screenshot(const QString& path);

private:
    static QList<QWidget*> allVisible(QWidget* root);
};

template <typename T>
T* TestDriver::find(QWidget* root, const std::function<bool(T*)>& match)
{
    for (QWidget* w : allVisible(root))
        if (auto* t = qobject_cast<T*>(w))
            if (!match || match(t))
                return t;
    return nullptr;
}

} // namespace ui
