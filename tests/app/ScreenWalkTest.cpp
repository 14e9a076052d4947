// Opens every screen of the registry behind the program's "--open" over the
// main tabs of a logged-in parent, against the demo server, at each phone
// size, and checks each as a person sees it:
// - nothing of the screen's own content lies under the navigation bar;
// - the bar shows the top screen's current title, inside the room between
//   the bar's items;
// - no label is cut vertically by its own frame;
// - the bar follows a change of the screen's navigation item;
// - every picture the screen names exists, and none is drawn well below
//   its size;
// - a web page on the screen shows a page (the web hosts are the demo
//   server, as scripts/run points them);
// - with each field editing, the keyboard's rules, and the wheel over every
//   scrollable area leaving the bars (WalkKeyboardTest.cpp);
// - at 320x568, what a screen reader hears (WalkReadingTest.cpp);
// - leaving the screen (its back button, or dismissing it) works and leaves
//   no keyboard up.
// A picture of every screen and size, taken once the screen has settled, is
// compared with its reference (references/walk-<size>/); the pictures and one
// contact sheet of them all are written to the screenshot folder
// (walk-<size>/) for review.
#include "DemoServerTest.h"
#include "BarTitleRoom.h"
#include "WalkKeyboard.h"
#include "WalkReading.h"
#include "WalkScreens.h"
#include "WalkSupport.h"

#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/web/WebView.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/screens/ViewController.h"
#include "shell/AppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/ShellScreens.h"
#include "shell/XQNavigationController.h"
#include "serverclient/http/JSONReplyOperation.h"

#include <QDir>
#include <QPointer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <map>

using namespace shelltest;
using namespace apptest::walk;

namespace {

using apptest::sampleArguments;

//! Screens whose own content runs under the bar on purpose, as they are
//! drawn on the phone (empty: every screen starts below the bar today).
const QStringList& contentUnderBarAllowed()
{
    static const QStringList names{};
    return names;
}

//! Named pictures the Parts draw below their size: the class circle's
//! likers line shows the like button's 24 pt picture in a 12 by 12 view.
const QStringList& smallerPicturesAllowed()
{
    static const QStringList names{QStringLiteral("ClassCircle_zan.png")};
    return names;
}

//! Sheets that cover the bar of the screen under them: their bar is not
//! theirs to change.
const QStringList& coverTheBar()
{
    static const QStringList names{QStringLiteral("网格分享面板")};
    return names;
}

//! Screens whose way out is a button of their own, not a back arrow.
const std::map<QString, QString>& leaveBy()
{
    static const std::map<QString, QString> buttons{
        {"注册成功", "去登录"}, // the last step of registration goes on to the login
        {"网格分享面板", "取消"}, // a sheet over the page
        {"votes.picker", "取消"}, // the picture picker closes on its right-hand button
    };
    return buttons;
}

struct Size {
    int width;
    int height;
};

class ScreenWalkTest : public apptest::DemoServerTest, public ::testing::WithParamInterface<Size> {
protected:
    void SetUp() override
    {
        platform::Device::setScreenSize(QSize(GetParam().width, GetParam().height));
        DemoServerTest::SetUp();
    }
    void TearDown() override
    {
        DemoServerTest::TearDown();
        platform::Device::setScreenSize(QSize(320, 568));
    }

    //! Whether the page of `web` has loaded and shows some text, within a
    //! half minute (the engine loads on the first page).
    bool showsAPage(QPointer<ui::WebView> web)
    {
        for (int tries = 0; tries < 60; ++tries) {
            if (!web)
                return false;
            if (!web->isLoading() && !pageText(web).trimmed().isEmpty())
                return true;
            (void)until([] { return false; }, 500);
        }
        return false;
    }

    ui::NavigationController* nav() const { return app_ ? app_->rootNavigationConroller() : nullptr; }

    QString sizeName() const { return QStringLiteral("%1x%2").arg(GetParam().width).arg(GetParam().height); }
};

//! What of the screen's own content lies under the bar: labels, buttons and
//! pictures whose visible part meets the bar's rectangle.
QStringList contentUnderBar(ui::ViewController* screen, const QRectF& bar)
{
    QStringList found;
    const QList<QWidget*> all = screen->view()->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!shown(w) || !(qobject_cast<ui::Label*>(w) || qobject_cast<ui::Button*>(w)))
            continue;
        // A bar of the screen's own (a picker's navigation) is no content.
        bool inBar = false;
        for (const QWidget* p = w->parentWidget(); p && !inBar; p = p->parentWidget())
            inBar = qobject_cast<const ui::NavigationBar*>(p) != nullptr;
        if (inBar)
            continue;
        if (auto* l = qobject_cast<ui::Label*>(w); l && l->text().isEmpty())
            continue;
        const QRectF r = visibleRect(w);
        if (r.isEmpty())
            continue;
        if (r.intersects(bar))
            found << describe(w);
    }
    return found;
}

//! Labels too low for one line of their own font: their text is cut.
QStringList clippedLabels(ui::ViewController* screen)
{
    QStringList found;
    for (ui::Label* l : screen->view()->findChildren<ui::Label*>()) {
        if (!shown(l) || l->text().isEmpty() || l->height() <= 0)
            continue;
        const double line = QFontMetricsF(l->font()).height();
        if (l->height() + 2 < line * 0.8)
            found << describe(l) + QStringLiteral(" (%1 pt high for a %2 pt line)").arg(l->height()).arg(line, 0, 'f', 1);
    }
    return found;
}

//! Labels that draw part of a line: a line's glyphs reach past the label or
//! a view around it (up to the scroll view it lies in, which may scroll it
//! out of sight). A label shows the lines that fit whole.
QStringList partialLines(ui::ViewController* screen)
{
    QStringList found;
    const QWidget* root = &ui::PhoneWindow::shared();
    for (ui::Label* l : screen->view()->findChildren<ui::Label*>()) {
        if (!shown(l) || l->text().isEmpty())
            continue;
        const QPointF origin(l->mapTo(root, QPoint(0, 0)));
        QRectF clip(origin, QSizeF(l->size()));
        for (const QWidget* p = l->parentWidget(); p && p != root && !qobject_cast<const ui::ScrollView*>(p);
             p = p->parentWidget())
            clip &= QRectF(p->mapTo(root, QPoint(0, 0)), QSizeF(p->size()));
        if (clip.isEmpty())
            continue;
        for (const ui::Rect& ink : l->drawnLineRects()) {
            const QRectF line = ink.translated(origin);
            if (line.isEmpty() || line.bottom() <= clip.top() || line.top() >= clip.bottom())
                continue;
            if (line.top() < clip.top() - 0.5 || line.bottom() > clip.bottom() + 0.5) {
                found << describe(l) + QStringLiteral(" cuts a line drawn at y %1-%2").arg(line.top()).arg(line.bottom());
                break;
            }
        }
    }
    return found;
}

//! Named pictures drawn well below their artwork's size in points (a tick
//! squeezed to a third of its 22 pt): the view's frame cuts the picture
//! down. Stretchable pictures, photos and pictures drawn at their own size
//! or larger are fine.
QStringList shrunkenPictures(ui::ViewController* screen)
{
    QStringList found;
    for (ui::ImageView* v : screen->view()->findChildren<ui::ImageView*>()) {
        const ui::Image image = v->image();
        if (!shown(v) || v->isAnimating() || image.isNull() || image.name().isEmpty() || image.isStretchable()
            || smallerPicturesAllowed().contains(image.name()) || visibleRect(v).isEmpty())
            continue;
        const QSizeF art(image.size().width(), image.size().height());
        if (art.isEmpty() || v->contentMode() == ui::ContentMode::Center || v->contentMode() == ui::ContentMode::Top
            || v->contentMode() == ui::ContentMode::Left)
            continue;
        QSizeF drawn(v->width(), v->height());
        if (v->contentMode() == ui::ContentMode::ScaleAspectFit)
            drawn = art.scaled(drawn, Qt::KeepAspectRatio);
        else if (v->contentMode() == ui::ContentMode::ScaleAspectFill)
            drawn = art.scaled(drawn, Qt::KeepAspectRatioByExpanding);
        if (drawn.width() < art.width() * 0.6 || drawn.height() < art.height() * 0.6)
            found << describe(v) + QStringLiteral(" draws \"%1\" (%2x%3 pt) at %4x%5")
                                       .arg(image.name())
                                       .arg(art.width()).arg(art.height())
                                       .arg(drawn.width()).arg(drawn.height());
    }
    return found;
}

//! The screen's main content (a list or a page as wide as the screen and
//! over half as high) that stops short of the screen's bottom, leaving a
//! band, or a page that starts below its bar (`barBottom`, 0 without one).
QStringList emptyBands(ui::ViewController* screen, double barBottom)
{
    QStringList found;
    const QRectF area = visibleRect(screen->view());
    double bottom = area.bottom();
    // A tab bar over the screen hides what lies under it.
    for (ui::TabBar* tabs : ui::PhoneWindow::shared().findChildren<ui::TabBar*>())
        if (shown(tabs) && visibleRect(tabs).intersects(area))
            bottom = qMin(bottom, visibleRect(tabs).top());
    for (ui::View* v : screen->view()->subviews()) {
        const bool page = qobject_cast<ui::WebView*>(v) != nullptr;
        if ((!page && !qobject_cast<ui::ScrollView*>(v)) || !shown(v))
            continue;
        const QRectF r = visibleRect(v);
        if (r.width() < area.width() - 1 || r.height() < area.height() / 2)
            continue;
        // A bar of the screen's own below it (a chat's input bar) is no band.
        const auto fillsBand = [&](ui::View* other) {
            const QRectF o = visibleRect(other);
            return other != v && shown(other) && o.top() <= r.bottom() + 1 && o.bottom() >= bottom - 1
                   && o.width() >= area.width() - 1;
        };
        const QList<ui::View*> siblings = screen->view()->subviews();
        if (r.bottom() < bottom - 1 && std::none_of(siblings.begin(), siblings.end(), fillsBand))
            found << describe(v) + QStringLiteral(" ends %1 pt above the bottom").arg(bottom - r.bottom());
        if (page && r.top() > qMax(barBottom, area.top()) + 1)
            found << describe(v) + QStringLiteral(" starts %1 pt below the bar").arg(r.top() - qMax(barBottom, area.top()));
    }
    return found;
}

//! With each of the screen's fields editing (tapped as a person does), the
//! buttons the screen showed must still be reachable: above the keyboard
//! now, or once the wheel has scrolled the screen. Names those that are not.
QStringList buttonsOutOfReach(ui::ViewController* screen, const std::function<void()>& settle)
{
    QStringList found;
    const QRectF phone(QPointF(0, 0), QSizeF(ui::PhoneWindow::shared().size()));
    QList<QPointer<ui::Button>> buttons;
    for (ui::Button* b : screen->view()->findChildren<ui::Button*>())
        if (shown(b) && b->isEnabled() && phone.contains(visibleRect(b)) && !visibleRect(b).isEmpty())
            buttons << b;
    const QList<QPointer<ui::ResponderView>> fields = editableFields(screen);
    for (const QPointer<ui::ResponderView>& field : fields) {
        if (!field || !shown(field) || !ui::TestDriver::tryTap(field) || !field->isFirstResponder())
            continue;
        settle();
        const auto reachable = [](ui::Button* b) {
            return b && shown(b) && visibleRect(b).bottom() <= ui::Keyboard::frame().top() + 0.5 && visibleRect(b).top() >= 0;
        };
        for (const QPointer<ui::Button>& b : buttons) {
            if (!b || reachable(b))
                continue;
            // Scroll with the wheel over the screen's part above the keyboard, as far as it goes.
            const QRectF area = visibleRect(screen->view());
            const ui::Point over(area.center().x(), (qMax(area.top(), 64.0) + ui::Keyboard::frame().top()) / 2);
            for (int i = 0; i < 12 && b && !reachable(b) && field; ++i)
                ui::TestDriver::scrollWheel(over, -1);
            if (!reachable(b))
                found << describe(b) + QStringLiteral(" while %1 edits").arg(describe(field));
        }
        // Back to the screen as it was (a test-only reset: the screen may have no way out of editing).
        if (field)
            field->resignFirstResponder();
        settle();
    }
    return found;
}

//! What a person taps to go back: the bar's back button, or the app's back
//! arrow, a left bar item.
ui::View* backControl(ui::NavigationBar* bar)
{
    if (ui::Button* back = bar->backButton(); back && shown(back))
        return back;
    for (ui::View* item : bar->itemViews())
        if (item != bar->titleView() && shown(item) && visibleRect(item).center().x() < visibleRect(bar).center().x())
            return item;
    return nullptr;
}

TEST_P(ScreenWalkTest, EveryScreenAsDrawn)
{
    storeLoggedInUser(QStringLiteral("abc12345"));
    launch();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }, 20000))
        << "the main tabs did not appear";
    letSettle();
    // A parent without classes meets the join-class screen first: close it.
    nav()->popToRootViewController(false);
    letSettle();

    const QString folder = screenshotFolder() + QStringLiteral("/walk-") + sizeName();
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QList<QPair<QString, QImage>> pictures;

    for (const QString& registered : shell::ShellScreens::shared().screenNames()) {
        QString name = registered;
        const QString base = registered.section(u':', 0, 0);
        if (registered.contains(u':')) {
            const auto it = sampleArguments().find(base);
            if (it == sampleArguments().end()) {
                ADD_FAILURE() << "no sample argument for " << registered.toStdString();
                continue;
            }
            name = base + u':' + it->second;
        }
        SCOPED_TRACE(("screen " + name + " at " + sizeName()).toStdString());
        ui::NavigationController* n = nav();
        ASSERT_TRUE(n);
        const qsizetype logsBefore = logLines().size();
        // Opened as the program's "--open" opens it: pushed over the tabs, or presented.
        if (!shell::ShellScreens::shared().open(name, n->topViewController(), false)) {
            ADD_FAILURE() << "no screen for " << name.toStdString();
            continue;
        }
        letSettle();
        // Every picture the screen names is there.
        for (qsizetype i = logsBefore; i < logLines().size(); ++i)
            EXPECT_FALSE(logLines()[i].contains(QLatin1String("image not found"))) << logLines()[i].toStdString();

        // What the person sees: the pushed screen, or what it presented.
        ui::ViewController* top = n->visibleViewController();
        if (auto* presentedNav = qobject_cast<ui::NavigationController*>(top))
            top = presentedNav->topViewController();
        ASSERT_TRUE(top);
        ui::NavigationController* shownNav = top->navigationController() ? top->navigationController() : n;
        for (ui::WebView* web : top->view()->findChildren<ui::WebView*>())
            if (shown(web)) {
                EXPECT_TRUE(showsAPage(web)) << "a blank page";
            }
        letSettle();

        // The settled screen, compared with its reference as every review picture is.
        const QString shot = QStringLiteral("walk-") + sizeName() + u'/' + QString(name).replace(u':', u'_').replace(u'/', u'_');
        pictures.append({name, screenshotForReview(shot)});
        if (GetParam().height == 568) {
            const QStringList reading = readingFaults();
            EXPECT_TRUE(reading.isEmpty()) << "what a reader hears: " << reading.join(QStringLiteral("; ")).toStdString();
        }

        if (!shownNav->isNavigationBarHidden()) {
            ui::NavigationBar* bar = shownNav->navigationBar();
            const QRectF barRect = visibleRect(bar);
            // The bar shows the top screen's current title.
            ui::NavigationItem* item = top->navigationItem();
            if (!item->titleView() && !item->title().isEmpty()) {
                EXPECT_EQ(ui::TestDriver::navigationTitle(shownNav), item->title()) << "the bar's drawn title";
            }
            const QString titleOutside = apptest::barTitleOutsideRoom(shownNav);
            EXPECT_TRUE(titleOutside.isEmpty()) << titleOutside.toStdString();
            // The screen changes its item once, as screens do when their
            // data comes (a title, a right-hand button), and the bar follows;
            // then it gets its own back.
            if (!item->titleView() && !coverTheBar().contains(base)) {
                const QString title = item->title();
                const QList<ui::BarButtonItem*> rights = item->rightBarButtonItems();
                bool tapped = false;
                auto* extra = new ui::BarButtonItem(QStringLiteral("走查"), [&] { tapped = true; }, item);
                item->setTitle(QStringLiteral("走查中"));
                item->setRightBarButtonItems(QList<ui::BarButtonItem*>{extra});
                EXPECT_EQ(ui::TestDriver::navigationTitle(shownNav), QStringLiteral("走查中")) << "the bar kept its old title";
                EXPECT_TRUE(ui::TestDriver::tapNavigationBarButton(shownNav, QStringLiteral("走查")) && tapped)
                    << "the bar does not show the new right-hand button";
                item->setTitle(title);
                item->setRightBarButtonItems(rights);
                delete extra;
                if (!title.isEmpty()) {
                    EXPECT_EQ(ui::TestDriver::navigationTitle(shownNav), title) << "the bar did not take its title back";
                }
            }
            if (!contentUnderBarAllowed().contains(base)) {
                const QStringList under = contentUnderBar(top, barRect);
                EXPECT_TRUE(under.isEmpty()) << "under the bar: " << under.join(QStringLiteral("; ")).toStdString();
            }
        }
        const QStringList clipped = clippedLabels(top);
        EXPECT_TRUE(clipped.isEmpty()) << "cut labels: " << clipped.join(QStringLiteral("; ")).toStdString();
        const QStringList partial = partialLines(top);
        EXPECT_TRUE(partial.isEmpty()) << "lines drawn in part: " << partial.join(QStringLiteral("; ")).toStdString();
        const QStringList shrunken = shrunkenPictures(top);
        EXPECT_TRUE(shrunken.isEmpty()) << "pictures below their size: " << shrunken.join(QStringLiteral("; ")).toStdString();
        const double barBottom = shownNav->isNavigationBarHidden() ? 0 : visibleRect(shownNav->navigationBar()).bottom();
        const QStringList bands = emptyBands(top, barBottom);
        EXPECT_TRUE(bands.isEmpty()) << "empty bands: " << bands.join(QStringLiteral("; ")).toStdString();
        const QStringList outOfReach = buttonsOutOfReach(top, [this] { letSettle(); });
        EXPECT_TRUE(outOfReach.isEmpty()) << "buttons out of reach: " << outOfReach.join(QStringLiteral("; ")).toStdString();
        const QStringList keyboard = keyboardFaults(top, shownNav, [this] { letSettle(); });
        EXPECT_TRUE(keyboard.isEmpty()) << "the keyboard: " << keyboard.join(QStringLiteral("; ")).toStdString();
        const QStringList wheel = wheelFaults(top, shownNav, [this] { letSettle(); });
        EXPECT_TRUE(wheel.isEmpty()) << "the wheel: " << wheel.join(QStringLiteral("; ")).toStdString();

        // Leaving as a person does, back to the tabs: the screen's own way
        // out where it has one, else the bar's back (or close) button, else
        // whatever the screen draws where a back arrow stands (screens with a
        // bar of their own); a screen it opened on the way (a chat under its
        // location screen) is left the same way.
        const auto atTabs = [&] {
            return n->topViewController() == n->viewControllers().value(0) && n->visibleViewController() == n->topViewController();
        };
        if (const auto it = leaveBy().find(base); it != leaveBy().end())
        {
            EXPECT_TRUE(ui::TestDriver::tapText(it->second)) << "no \"" << it->second.toStdString() << "\" to tap";
            letSettle();
        }
        for (int step = 0; step < 3 && !atTabs(); ++step) {
            ui::ViewController* visible = n->visibleViewController();
            if (auto* presented = qobject_cast<ui::NavigationController*>(visible))
                visible = presented->topViewController();
            ui::NavigationController* visibleNav = visible && visible->navigationController() ? visible->navigationController() : n;
            ui::View* back = visibleNav->isNavigationBarHidden() ? nullptr : backControl(visibleNav->navigationBar());
            if (back)
                EXPECT_TRUE(ui::TestDriver::tap(back)) << "the back button could not be tapped";
            else
                ui::TestDriver::tapAt(ui::Point(22, 42));
            letSettle();
        }
        if (!atTabs()) {
            ADD_FAILURE() << "no way back: the screen is still there after its back buttons";
            if (n->visibleViewController() != n->topViewController())
                n->topViewController()->dismissViewController(false);
            n->popToRootViewController(false);
            letSettle();
        }
        EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty()) << "the keyboard stayed up after leaving";
        ui::Keyboard::reset();
    }

    // One contact sheet of every screen, for review.
    const int columns = 8;
    const int cellW = 160;
    const int cellH = cellW * GetParam().height / GetParam().width + 16;
    QImage sheet(columns * cellW, int((pictures.size() + columns - 1) / columns) * cellH, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < pictures.size(); ++i) {
        const QRect cell((i % columns) * cellW, (i / columns) * cellH, cellW, cellH);
        if (!pictures[i].second.isNull())
            p.drawImage(QRect(cell.x(), cell.y(), cellW, cellH - 16), pictures[i].second);
        p.setPen(Qt::black);
        p.drawText(QRect(cell.x(), cell.bottom() - 15, cellW, 16), Qt::AlignCenter, pictures[i].first);
    }
    p.end();
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/contact-sheet.png")));
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, ScreenWalkTest,
                         ::testing::Values(Size{320, 480}, Size{320, 568}, Size{375, 667}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
