#pragma once

#include "platform/ui/core/Geometry.h"

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <functional>
#include <source_location>

class QWidget;

namespace ui {

class AlertView;
class ActionSheet;
class ImageCropperViewController;
class ImagePickerController;
class Button;
class Label;
class NavigationController;
class TabBarController;
class ScrollView;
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
//!
//! An action that hits nothing (no such view, text, row, item or button on
//! screen, or something else on top of it) is a miss: it returns false and
//! is reported, at the line of the test that called it, with what the screen
//! showed. A test that expects a miss says so with tryTap() or an ExpectMiss
//! scope around the action.
class TestDriver {
public:
    //! Where a test called an action (filled in by the compiler).
#if defined(__cpp_lib_source_location)
    using Where = std::source_location;
#else
    // A standard library without std::source_location (libstdc++ 12 under
    // clang 14, the fuzz build's compiler): the compiler's own builtins give
    // the same two facts.
    struct Where {
        static constexpr Where current(const char* file = __builtin_FILE(), int line = __builtin_LINE())
        {
            return Where{file, line};
        }
        constexpr const char* file_name() const { return file; }
        constexpr unsigned line() const { return unsigned(lineNumber); }
        const char* file = "";
        int lineNumber = 0;
    };
#endif
    //! Told of each miss outside an ExpectMiss scope: the caller's file and
    //! line and a message naming the action, why it missed and what was on
    //! screen. The test harness installs one that fails the test; without one
    //! a miss is logged as a warning.
    using MissHandler = std::function<void(const char* file, int line, const QString& message)>;
    static void setMissHandler(MissHandler handler);
    //! While one lives, misses are an expected outcome: actions return false
    //! and nothing is reported (a tap on a covered button, a hidden menu item).
    class ExpectMiss {
    public:
        ExpectMiss();
        ~ExpectMiss();
        ExpectMiss(const ExpectMiss&) = delete;
        ExpectMiss& operator=(const ExpectMiss&) = delete;
    };
    //! tap() where the test expects the view may not take the tap (hidden,
    //! covered): false then, and no miss is reported.
    static bool tryTap(View* view);
    //! What the phone screen shows now, for messages: the visible texts, the
    //! alert or action sheet with its buttons, the edit menu's items.
    static QString describeScreen();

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
    static bool tap(View* view, Where where = Where::current());
    //! Taps a point of the phone screen.
    static void tapAt(const Point& screenPoint);
    //! Turns the mouse wheel over a point of the phone screen by `notches`
    //! (negative: towards the person, the content moves up; sideways, the
    //! content moves left).
    static void scrollWheel(const Point& screenPoint, int notches, Qt::Orientation orientation = Qt::Vertical);
    //! Turns the wheel over the scroll view holding `view` until the view's
    //! middle lies in the part of the screen that list shows; a list that
    //! stops first (one laid out whole inside a scrolling screen) hands on to
    //! the list around it. False when they all stop or nothing holds the view.
    static bool scrollTo(View* view, Where where = Where::current());
    //! Pulls `list` down at its top as a person asks for more: wheels it to
    //! its top, then drags it down past its refresh header. False when the
    //! list has no refresh header or the header did not start.
    static bool pullToRefresh(ScrollView* list, Where where = Where::current());
    static bool longPress(View* view, double seconds = 1.0, Where where = Where::current());
    //! A finger put down on a point of the phone screen, held `seconds` on
    //! the virtual clock and lifted there.
    static void longPressAt(const Point& screenPoint, double seconds);
    //! Drags from one screen point to another (scroll views take drags over).
    static void drag(const Point& from, const Point& to, int steps = 8);
    //! A finger put down on `view`'s middle and held there (a press-to-talk
    //! key held for a shot); touchMove moves it over the screen, touchUp
    //! lifts it where it stands. False when something else lies on top.
    static bool touchDown(View* view, Where where = Where::current());
    static void touchMove(const Point& screenPoint);
    static void touchUp();
    //! Taps the first visible view whose accessible text (title, label) is `text`.
    static bool tapText(const QString& text, QWidget* within = nullptr, Where where = Where::current());
    //! Presses the accessibility action of a view (as a screen reader would).
    static bool press(View* view, Where where = Where::current());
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
    static bool pickFromLibrary(ImagePickerController* picker, const QString& album, int index,
                                Where where = Where::current());
    //! Presses the shutter of a camera picker.
    static bool takePicture(ImagePickerController* picker, Where where = Where::current());
    //! Sets the cropper's zoom and offset, then presses "确定".
    static bool crop(ImageCropperViewController* cropper, double zoom, const Point& offset,
                     Where where = Where::current());

    // Typing -----------------------------------------------------------------
    //! Focuses the field (keyboard comes up) and types `text` character by character.
    static bool type(TextField* field, const QString& text, Where where = Where::current());
    static bool type(TextView* view, const QString& text, Where where = Where::current());
    //! Composes `letters` one at a time as the input method does: the field's
    //! marked text grows, each step an editing change; nothing is committed.
    static bool compose(TextField* field, const QString& letters, Where where = Where::current());
    static bool compose(TextView* view, const QString& letters, Where where = Where::current());
    //! Ends the composition with `candidate` chosen (null: the letters as typed).
    static bool commitComposition(TextField* field, const QString& candidate = QString(),
                                  Where where = Where::current());
    static bool commitComposition(TextView* view, const QString& candidate = QString(),
                                  Where where = Where::current());
    //! Puts `text` on the clipboard and pastes it into the focused field (Ctrl+V).
    static bool paste(TextField* field, const QString& text, Where where = Where::current());
    //! Empties the field as a person does: its clear button when one shows,
    //! else select all and delete in the focused field.
    static bool clear(TextField* field, Where where = Where::current());
    //! Presses the keyboard's Return key in the field.
    static bool pressReturn(TextField* field, Where where = Where::current());
    //! One key press and release as the window system delivers it to the
    //! window of `target` (its focus widget gets it, shortcuts first).
    static void key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = QString());

    // Tables -----------------------------------------------------------------
    //! Scrolls the row on screen (as a person would) and taps it.
    static bool selectRow(TableView* table, int row, int section = 0, Where where = Where::current());
    static bool swipeDelete(TableView* table, int row, int section = 0, Where where = Where::current());
    //! Texts of each row's labels, joined with " | " per row, section by section;
    //! rows off screen are read through the data source (the list does not scroll).
    static QStringList rowTexts(TableView* table, int section = -1);

    // Alerts -------------------------------------------------------------------
    //! The alert shown now (null when none).
    static AlertView* currentAlert();
    static ActionSheet* currentActionSheet();
    //! Taps button `index` of the alert shown now, once it has come in (0.35 s).
    static bool tapAlertButton(int index, Where where = Where::current());
    static bool tapActionSheetButton(int index, Where where = Where::current());

    // Edit menu ------------------------------------------------------------------
    //! Taps the edit menu's item `title`; false when the menu is hidden, has no
    //! such item, or something covers it.
    static bool tapMenuItem(const QString& title, Where where = Where::current());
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
    //! What a screen reader says walking the bus below `root` (the phone
    //! window when null) in its reading order: the name of each visible node
    //! that has one.
    static QStringList spokenTexts(QWidget* root = nullptr);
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
    static bool tapNavigationBarButton(NavigationController* nav, const QString& text, Where where = Where::current());

    // The tab bar and the keyboard as drawn ------------------------------------------
    //! The badge the tab bar draws on tab `index` ("9+", "2"); empty when it
    //! draws none or the bar is not on screen.
    static QString tabBadge(TabBarController* tabs, int index);
    //! The part of the phone screen the keyboard (keys, input view and
    //! accessory bar) covers as drawn now; empty while none shows.
    static Rect keyboardFrame();
    //! Clicks the key of the drawn keyboard titled `title` ("q", "1", "😀",
    //! "⌫", "123", "🌐", "拼音" the space bar, the return key by its title);
    //! false when no such key shows.
    static bool tapKeyboardKey(const QString& title, Where where = Where::current());
    //! The first visible view of type T inside `root` (null when none).
    template <typename T>
    static T* find(QWidget* root, const std::function<bool(T*)>& match = {});
    //! Where `view` stands on the phone screen.
    static Rect screenFrame(const View* view);
    //! Whether `view` and all its ancestors are shown (and not fully transparent).
    static bool isOnScreen(const View* view);
    //! Renders the phone screen to a PNG file; true when written.
    static bool screenshot(const QString& path);

    //! Why a tap on `view` misses (empty when it lands on it); taps it either way.
    static QString tapView(View* view);

private:
    static QList<QWidget*> allVisible(QWidget* root);
    //! Reports a miss of `action` (unless one is expected) and returns false;
    //! an empty `why` is a hit and returns true.
    static bool check(const Where& where, const QString& action, const QString& why);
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
