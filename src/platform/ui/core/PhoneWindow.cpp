#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/SecondClick_p.h"

#include "platform/core/Bundle.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/core/CoreHooks_p.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/LaunchText.h"
#include "platform/ui/core/Window.h"

#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace ui {

namespace {
PhoneWindow*& sharedRef()
{
    static PhoneWindow* phone = nullptr;
    return phone;
}
} // namespace

namespace {

QString carrierText() { return QStringLiteral("●●●●● 中国移动"); }

QString timeText() { return platform::Clock::currentDateTime().toString(QStringLiteral("HH:mm")); }

//! What the content depends on; equal keys draw the same pixels.
QString contentKey(const QSize& size, double dpr, StatusBarStyle style, const QString& time, int badge)
{
    return QStringLiteral("%1x%2@%3/%4/%5/%6/%7")
        .arg(size.width())
        .arg(size.height())
        .arg(dpr)
        .arg(int(style))
        .arg(time)
        .arg(badge)
        .arg(LaunchText::generation());
}

QColor textColor(StatusBarStyle style) { return style == StatusBarStyle::LightContent ? Qt::white : Qt::black; }

// The bar's text comes from launch text pictures (the first frame of a
// launch needs no fonts): the carrier as one run, the time and the badge's
// number a character at a time, on whole device pixels.
const QString kDigits = QStringLiteral("0123456789");
QFont timeFont() { return Font::boldSystemFont(12); }
QFont carrierFont() { return Font::systemFont(12); }
QFont badgeFont() { return Font::boldSystemFont(10); }

struct Run {
    QList<TextPicture> pictures;
    double width = 0; // in points, whole device pixels

    Run(const QString& text, const QFont& font, const QColor& color, double dpr)
    {
        for (const QChar c : text) {
            pictures << LaunchText::picture(QString(c), font, color, dpr);
            width += std::round(pictures.last().advance * dpr) / dpr;
        }
    }
    //! The baseline that centres the font's line in a strip `height` high.
    double baseline(double top, double height) const
    {
        if (pictures.isEmpty())
            return top;
        const TextPicture& t = pictures.first();
        return top + (height - (t.ascent + t.descent)) / 2 + t.ascent;
    }
    void draw(QPainter& p, double x, double baseline, double dpr) const
    {
        x = std::round(x * dpr) / dpr;
        for (const TextPicture& t : pictures) {
            t.draw(p, QPointF(x, baseline));
            x += std::round(t.advance * dpr) / dpr;
        }
    }
};

void drawContent(QPainter& p, const QSizeF& size, double dpr, StatusBarStyle style, const QString& time, int badge)
{
    const QColor c = textColor(style);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const Run clock(time, timeFont(), c, dpr);
    clock.draw(p, (size.width() - clock.width) / 2, clock.baseline(0, size.height()), dpr);
    const TextPicture carrier = LaunchText::picture(carrierText(), carrierFont(), c, dpr);
    carrier.draw(p, QPointF(6, (size.height() - (carrier.ascent + carrier.descent)) / 2 + carrier.ascent));
    p.setPen(c);
    const QRectF battery(size.width() - 32, 6, 22, 9);
    p.setBrush(Qt::NoBrush);
    p.drawRect(battery);
    p.fillRect(battery.adjusted(1.5, 1.5, -5, -1.5), c);
    p.fillRect(QRectF(battery.right() + 1, 8.5, 1.5, 4), c);
    // The app icon's badge, drawn as a red pill left of the battery.
    if (badge > 0) {
        const Run number(QString::number(badge), badgeFont(), Qt::white, dpr);
        const double w = std::max(14.0, number.width + 8.0);
        const QRectF pill(battery.left() - 6 - w, 3, w, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 59, 48));
        p.drawRoundedRect(pill, 7, 7);
        number.draw(p, pill.left() + (pill.width() - number.width) / 2, number.baseline(pill.top(), pill.height()), dpr);
    }
}

QImage renderContent(const QSize& size, double dpr, StatusBarStyle style, const QString& time, int badge)
{
    QImage image(QSize(qCeil(size.width() * dpr), qCeil(size.height() * dpr)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    drawContent(p, QSizeF(size), dpr, style, time, badge);
    return image;
}

} // namespace

void StatusBar::prepareContent(double devicePixelRatio)
{
    for (const StatusBarStyle style : {StatusBarStyle::LightContent, StatusBarStyle::Default}) {
        const QColor c = textColor(style);
        for (const QChar ch : QString(kDigits + u':'))
            LaunchText::draw(QString(ch), timeFont(), c, devicePixelRatio);
        LaunchText::draw(carrierText(), carrierFont(), c, devicePixelRatio);
    }
    for (const QChar ch : kDigits)
        LaunchText::draw(QString(ch), badgeFont(), Qt::white, devicePixelRatio);
}

StatusBar::StatusBar(const Rect& frame, QWidget* parent) : View(frame, parent)
{
    // A picture shown from the launch cache came out otherwise with the fonts.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(LaunchText::kChangedNotification), [this](const platform::Notification&) { update(); });
}

StatusBar::~StatusBar()
{
    if (minuteTick_)
        platform::MainQueue::cancel(minuteTick_);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void StatusBar::scheduleNextMinute()
{
    if (minuteTick_)
        return;
    const QDateTime now = platform::Clock::currentDateTime();
    const QTime t = now.time();
    // A little past the minute, so the repaint reads the new one.
    const double seconds = 60.0 - t.second() - t.msec() / 1000.0 + 0.05;
    minuteTick_ = platform::MainQueue::after(seconds, [this] {
        minuteTick_ = 0;
        update();
    });
}

void StatusBar::setStyle(StatusBarStyle style)
{
    style_ = style;
    update();
}

void StatusBar::paintContent(QPainter& p)
{
    const double dpr = devicePixelRatioF();
    const QString time = timeText();
    scheduleNextMinute();
    const int badge = Application::applicationIconBadgeNumber();
    const QString key = contentKey(size(), dpr, style_, time, badge);
    if (key != contentKey_ || content_.isNull()) {
        content_ = renderContent(size(), dpr, style_, time, badge);
        contentKey_ = key;
    }
    p.drawImage(QPointF(0, 0), content_);
}

QString StatusBar::accessibleText() const { return timeText(); }

PhoneWindow& PhoneWindow::shared()
{
    if (!sharedRef())
        sharedRef() = new PhoneWindow();
    return *sharedRef();
}

bool PhoneWindow::exists() { return sharedRef() != nullptr; }

void PhoneWindow::destroyShared()
{
    PhoneWindow* phone = sharedRef();
    if (!phone)
        return;
    Keyboard::reset();
    // Windows unregister as they go; keep the instance reachable until then.
    for (const QPointer<Window>& w : QList<QPointer<Window>>(phone->windows_))
        delete w.data();
    sharedRef() = nullptr;
    delete phone;
}

PhoneWindow::PhoneWindow()
{
    const QSize size = platform::Device::screenSize();
    setFixedSize(size);
    setWindowTitle(platform::Bundle::infoValue(QStringLiteral("CFBundleName")).isEmpty()
                       ? QStringLiteral("SchoolHome")
                       : platform::Bundle::infoValue(QStringLiteral("CFBundleName")));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A tap on the window never takes the keyboard focus from the field that
    // edits (keys reach the window itself when no field has the focus).
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    keyboardHost_ = new View(Rect(0, size.height(), size.width(), 216), this);
    keyboardHost_->setHidden(true);
    statusBar_ = new StatusBar(Rect(0, 0, size.width(), kStatusBarHeight), this);
    statusBar_->setUserInteractionEnabled(false);
    restack();
    if (coreHooks().phoneWindowMade)
        coreHooks().phoneWindowMade(); // touches held back, transitions and quick second clicks
}

Size PhoneWindow::screenSize() const { return Size(QWidget::size()); }

void PhoneWindow::setStatusBarHidden(bool hidden) { statusBar_->setHidden(hidden); }

void PhoneWindow::setStatusBarStyle(StatusBarStyle style) { statusBar_->setStyle(style); }

QList<Window*> PhoneWindow::windows() const
{
    QList<Window*> out;
    for (const auto& w : windows_)
        if (w)
            out << w.data();
    return out;
}

void PhoneWindow::addWindow(Window* window)
{
    window->setParent(this);
    windows_ << window;
    restack();
}

void PhoneWindow::removeWindow(Window* window)
{
    windows_.removeAll(window);
    windows_.removeAll(nullptr);
}

void PhoneWindow::restack()
{
    windows_.removeAll(nullptr);
    std::stable_sort(windows_.begin(), windows_.end(),
                     [](const QPointer<Window>& a, const QPointer<Window>& b) {
                         return a->windowLevel() < b->windowLevel();
                     });
    // Bottom to top: normal windows, keyboard, status bar, status-bar level and above.
    for (const auto& w : windows_)
        if (w->windowLevel() < Window::LevelStatusBar)
            w->raise();
    keyboardHost_->raise();
    statusBar_->raise();
    for (const auto& w : windows_)
        if (w->windowLevel() >= Window::LevelStatusBar)
            w->raise();
}

QImage PhoneWindow::snapshot()
{
    return grab().toImage();
}

bool PhoneWindow::renderToPng(const QString& path) { return snapshot().save(path, "PNG"); }

void PhoneWindow::pushEscapeHandler(QObject* owner, EscapeHandler handler)
{
    escapes_.append({owner, std::move(handler)});
}

void PhoneWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        if (!SecondClickHold::holdsKey(*event)) // a quick second Esc does not go back twice
            pressEscape();
        return;
    }
    if (event->key() == Qt::Key_F2) { // the globe key of the simulated keyboard
        Keyboard::toggleEmoji();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool PhoneWindow::pressEscape()
{
    for (int i = escapes_.size() - 1; i >= 0; --i) {
        if (!escapes_[i].owner) {
            escapes_.removeAt(i);
            continue;
        }
        auto handler = escapes_[i].handler;
        if (handler && handler())
            return true;
    }
    return false;
}

void PhoneWindow::closeEvent(QCloseEvent* event)
{
    // Closing the panel answers the alert on top as Esc does (its cancel
    // button, nothing when it has none); the others go without a press.
    pressEscape();
    emit closing();
    QWidget::closeEvent(event);
}

} // namespace ui
