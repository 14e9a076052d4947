/*
 * Takes screenshots that have come to rest and compares them with reference pictures.
 * settledScreenshot() repeats the shot until nothing is loading and the picture has stayed the
 * same for a while. differingFraction() and differencePicture() judge a pixel by the same
 * channelDifference(), so at equal size and tolerance the pixels painted red are the ones that
 * were counted.
 */
#include "support/ReviewPictures.h"

#include "platform/ui/images/ImageCache.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/web/WebView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace testsupport::review {

namespace {

// The largest difference of the four channels, not their sum: (10, 20, 30) against (10, 26, 28) at
// equal alpha gives 6.
int channelDifference(QRgb p, QRgb q)
{
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                     std::abs(qAlpha(p) - qAlpha(q))});
}

//! The web views shown on the phone screen.
QList<ui::WebView*> shownPages()
{
    QList<ui::WebView*> shown;
    if (!ui::PhoneWindow::exists())
        return shown;
    for (ui::WebView* web : ui::PhoneWindow::shared().findChildren<ui::WebView*>())
        if (ui::TestDriver::isOnScreen(web))
            shown << web;
    return shown;
}

//! Whether every shown page has finished, its fonts included, as the page
//! itself says (asked anew each time; until it answers, it has not).
bool pagesFinished(const QList<ui::WebView*>& pages)
{
    static const QString kProbe = QStringLiteral("document.readyState + '/' + (document.fonts ? document.fonts.status : 'loaded')");
    // One unfinished page does not end the loop; the others are still asked.
    bool finished = true;
    for (ui::WebView* web : pages) {
        if (web->isLoading()) {
            finished = false;
            continue;
        }
        // Shared with the callback, because an answer may come after the two seconds are over and
        // this function has returned.
        auto answer = std::make_shared<QString>();
        web->evaluateJavaScript(kProbe, [answer](const QString& value) { *answer = value; });
        QElapsedTimer asked;
        asked.start();
        while (answer->isEmpty() && asked.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        finished = finished && *answer == QLatin1String("complete/loaded");
    }
    return finished;
}

} // namespace

double differingFraction(const QImage& a, const QImage& b, int channelTolerance)
{
    // Pictures that can't be laid over each other count as wholly different. This also keeps the
    // division below from meeting zero pixels.
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return 1.0;
    // One 32-bit format for both, so that the rows can be read as QRgb whatever format the
    // pictures came in.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (channelDifference(p[col], q[col]) > channelTolerance)
                ++differing;
    }
    // For 320 x 568 there are 181760 pixels, so 1818 differing ones give about 0.01.
    return double(differing) / double(qint64(x.width()) * x.height());
}

bool matches(const QImage& actual, const QImage& reference)
{
    return differingFraction(actual, reference) <= kMaxDifferentFraction;
}

QImage differencePicture(const QImage& actual, const QImage& reference, int channelTolerance)
{
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage r = reference.convertToFormat(QImage::Format_ARGB32);
    // Large enough for both pictures; where only one of them reaches, the pixel turns red.
    QImage out(a.size().expandedTo(r.size()), QImage::Format_ARGB32);
    out.fill(Qt::white);
    for (int y = 0; y < out.height(); ++y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (x >= a.width() || y >= a.height() || x >= r.width() || y >= r.height()) {
                o[x] = qRgb(255, 0, 0);
                continue;
            }
            const QRgb q = r.pixel(x, y);
            // Squeezes the reference into pale greys from 191 (black) to 254 (white), so its
            // shapes stay visible and the red stands out.
            const int grey = 191 + qGray(q) / 4;
            o[x] = channelDifference(a.pixel(x, y), q) > channelTolerance ? qRgb(255, 0, 0) : qRgb(grey, grey, grey);
        }
    }
    return out;
}

QImage settledScreenshot(const QString& path)
{
    // A page's engine paints in a process of its own and hands its frames
    // over a while after the page has finished: a screen with a page must
    // stay alike for longer.
    constexpr qint64 kQuietMs = 60;
    constexpr qint64 kQuietWithPageMs = 500;
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer alike;
    QImage previous;
    for (;;) {
        // Answers, decoded pictures and page events come in through the event
        // loop and the main queue.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ui::TestDriver::waitForMedia();
        const QList<ui::WebView*> pages = shownPages();
        const bool busy = ui::ImageCache::shared().pendingLoads() > 0 || !pagesFinished(pages);
        if (!ui::TestDriver::screenshot(path))
            return {};
        // Read back from the file, so the picture returned is the one left at the path.
        QImage now(path);
        // Anything busy or changed starts the quiet time anew. The first pass always comes here
        // because there is no previous picture, so the timer is running before elapsed() is asked.
        if (busy || previous.isNull() || now != previous)
            alike.start();
        else if (alike.elapsed() >= (pages.isEmpty() ? kQuietMs : kQuietWithPageMs))
            return now;
        // A screen that never rests, such as one with an animation, gives its latest picture after
        // ten seconds instead of blocking the test.
        if (waited.elapsed() > 10000)
            return now;
        previous = now;
        QThread::msleep(busy ? 20 : 30);
    }
}

} // namespace testsupport::review
