// Page sharing: the share sheet, the picture, the per-target cuts and the result message.
#include "shell/AppDelegate.h"

#include "foundation/views/ShareListView.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/images/ImageCache.h"
#include "platform/ui/overlays/SharePanel.h"
#include "platform/ui/core/Window.h"
#include "shell/SessionBridge.h"

#include <QBuffer>
#include <QPainter>
#include <QUrl>

#include <memory>

namespace shell {

using platform::share::ContentType;
using platform::share::ShareContent;
using platform::share::ShareState;
using platform::share::Target;

namespace {

// limit decides whether to cut and keep how much stays, and they may differ: with 40 and 39, a
// text of 40 stays whole and one of 41 shrinks to 39. Lengths count UTF-16 units, as QString does.
QString cut(const QString& text, qsizetype limit, qsizetype keep)
{
    return text.size() > limit ? text.left(keep) : text;
}

Target targetOf(int button)
{
    // The numbers follow the order of the titles in the share sheet, starting at 1. onButton lets
    // just 1 to 4 through, so the default stands for 4 there.
    switch (button) {
    case 1: return Target::WeChatSession;
    case 2: return Target::WeChatTimeline;
    case 3: return Target::QQFriend;
    default: return Target::QZone;
    }
}

QByteArray encoded(const ui::Image& image)
{
    // The buffer writes straight into bytes, so it must be open before the save. A null image
    // cannot be saved and gives an empty array.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QImage& bitmap = image.qimage();
    const char* format = "PNG"; // the sharing service takes PNG or JPEG bytes
    bitmap.save(&buffer, format);
    return bytes;
}

//! The picture of one share: the icon until the page's picture has been
//! fetched and cut, or the time-out has passed.
struct SharePicture {
    ui::Image image = ui::Image::named(QStringLiteral("icon.png"));
    // True from the start, so a page without a picture address is shared at once with the icon.
    // shareActionClicked clears it when there is something to fetch.
    bool ready = true;
    quint64 request = 0;
    quint64 timer = 0;
    std::vector<std::function<void()>> waiting;

    void finish()
    {
        // Both the fetch and the time-out end here. The first to arrive wins, and the second must
        // not run the waiting shares again.
        if (ready)
            return;
        ready = true;
        platform::MainQueue::cancel(timer);
        // The list is emptied before its functions run. Each of them holds a shared pointer to
        // this picture, so leaving them in it would keep the picture alive for good.
        auto run = std::exchange(waiting, {});
        for (auto& f : run)
            f();
    }
    void whenReady(std::function<void()> f)
    {
        if (ready)
            f();
        else
            waiting.push_back(std::move(f));
    }
};

} // namespace

QString AppDelegate::shareLink(const QString& url)
{
    // The page address keeps its fragment last.
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    // The flag must go before the fragment to count as part of the query: "page?id=7#top" becomes
    // "page?id=7&shareflag=true#top".
    const QString base = hash < 0 ? url : url.left(hash);
    const QString fragment = hash < 0 ? QString() : url.mid(hash);
    const QChar joiner = base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    // An address already ending in "?" or "&" needs no joiner: "page?" gives
    // "page?shareflag=true".
    const bool bare = base.endsWith(QLatin1Char('?')) || base.endsWith(QLatin1Char('&'));
    return base + (bare ? QString() : QString(joiner)) + QStringLiteral("shareflag=true") + fragment;
}

ui::Image AppDelegate::imageByScalingAndCroppingForSize(const ui::Size& size, const ui::Image& source)
{
    const QImage& src = source.qimage();
    // A failed fetch or an empty size gives a null image, which the caller takes as a sign to keep
    // the icon.
    if (src.isNull() || size.width() <= 0 || size.height() <= 0)
        return ui::Image();
    const QSize target(qRound(size.width()), qRound(size.height()));
    if (src.size() == target)
        return ui::Image(src);
    const double widthFactor = size.width() / src.width();
    const double heightFactor = size.height() / src.height();
    // The larger factor makes the picture cover the whole target. For 400 x 200 into 112 x 112 the
    // factors are 0.28 and 0.56, so it is drawn 224 x 112.
    const double factor = qMax(widthFactor, heightFactor);
    const double scaledW = src.width() * factor;
    const double scaledH = src.height() * factor;
    QPointF origin(0, 0);
    // Just the side that overflows is shifted, by half the excess: in that example x becomes (112
    // - 224) * 0.5 = -56, which trims 56 from the left and right. Equal factors leave the origin
    // at zero.
    if (widthFactor > heightFactor)
        origin.setY((size.height() - scaledH) * 0.5);
    else if (widthFactor < heightFactor)
        origin.setX((size.width() - scaledW) * 0.5);
    QImage out(target, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(origin, QSizeF(scaledW, scaledH)), src);
    // Painting has to end before the image is handed on, as the painter is still attached to it
    // until then.
    p.end();
    return ui::Image(out);
}

ShareContent AppDelegate::shareContentFor(int button, const QString& title, const QString& text)
{
    ShareContent c;
    // Just case 1 sets a content type; the others keep the default of ShareContent. The link and
    // picture are added later by the caller.
    switch (button) {
    case 1:
        c.text = cut(text, 400, 400);
        c.title = title;
        c.type = ContentType::WebPage;
        break;
    case 2:
        c.text = cut(text, 400, 400);
        c.title = title;
        break;
    case 3:
        c.text = cut(text, 40, 39);
        c.title = cut(title, 30, 29);
        break;
    default:
        c.text = cut(text, 400, 399);
        c.title = cut(title, 200, 199);
        break;
    }
    return c;
}

void AppDelegate::shareActionClicked(const QString& url, const QString& title, const QString& contentStr,
                                     const QString& image)
{
    if (url.isEmpty()) {
        bridge::showContent(QStringLiteral("数据获取异常"));
        return;
    }
    const QString link = shareLink(url);

    // The page's picture is fetched beside the sheet, so the screen stays
    // responsive; a share waits for it at most kSharePictureTimeout seconds.
    auto picture = std::make_shared<SharePicture>();
    // The callbacks hold the picture weakly, so neither the fetch nor the timer keeps it alive.
    // Once the sheet's callback and any waiting share are gone, a late answer finds nothing and
    // does nothing.
    if (!image.isEmpty()) {
        picture->ready = false;
        std::weak_ptr<SharePicture> weak = picture;
        picture->request = ui::ImageCache::shared().load(QUrl(image), [weak](const ui::Image& fetched, const QString&) {
            auto p = weak.lock();
            if (!p)
                return;
            const ui::Image cutOut = imageByScalingAndCroppingForSize(ui::Size(112, 112), fetched);
            if (!cutOut.isNull())
                p->image = cutOut;
            p->finish();
        });
        // On a time-out the image is left as the icon, and finish() releases a share that was
        // waiting for it.
        picture->timer = platform::MainQueue::after(kSharePictureTimeout, [weak] {
            if (auto p = weak.lock()) {
                ui::ImageCache::shared().cancel(p->request);
                platform::log(QStringLiteral("share: the page's picture did not arrive in time"));
                p->finish();
            }
        });
    }

    QPointer<AppDelegate> self(this);
    // One share at a time: taps while one is under way (waiting for the
    // picture, or shown by the sharing service) are ignored.
    auto underWay = std::make_shared<bool>(false);
    auto onButton = [self, picture, link, title, contentStr, underWay](int button) {
        if (button < 1 || button > 4)
            return;
        if (*underWay) {
            platform::log(QStringLiteral("share: a share is under way; the tap is ignored"));
            return;
        }
        *underWay = true;
        // Noted at the tap, before the picture can change state, so the loading sign is hidden
        // exactly when it was shown.
        const bool waits = !picture->ready;
        if (waits)
            bridge::showLoading(QStringLiteral("加载中...."));
        // Runs at once if the picture is ready, otherwise from finish(). The content is built
        // inside, so it takes the fetched picture when there is one.
        picture->whenReady([self, picture, link, title, contentStr, button, underWay, waits] {
            if (waits)
                bridge::hideLoading();
            ShareContent content = shareContentFor(button, title, contentStr);
            content.url = link;
            content.imageData = encoded(picture->image);
            platform::share::ShareService::shared().share(
                targetOf(button), content, [self, underWay](ShareState state, const QString& error) {
                    // Begin means the share is still running, so the flag stays set. Another state
                    // frees the sheet for a new tap, even if the delegate no longer exists, which
                    // is why this comes before the check of self.
                    if (state != ShareState::Begin)
                        *underWay = false;
                    if (self)
                        self->showResult(state, error);
                });
        });
    };

    const QStringList titles{QStringLiteral("微信"), QStringLiteral("朋友圈"), QStringLiteral("QQ"),
                             QStringLiteral("QQ空间")};
    const QStringList imageNames{QStringLiteral("sns_icon_22"), QStringLiteral("sns_icon_23"),
                                 QStringLiteral("sns_icon_24"), QStringLiteral("sns_icon_6")};
    // The sheet stays up after a tap: only its dimmed part closes it.
    auto* sheet = new ShareListView(titles, imageNames);
    sheet->setCallback(onButton);
    sheet->show();
}

void AppDelegate::showResult(ShareState state, const QString& error)
{
    // Begin and Cancel fall through both tests, so a share the person calls off ends without a
    // message.
    if (state == ShareState::Success)
        bridge::showContent(QStringLiteral("分享成功"));
    else if (state == ShareState::Fail) {
        platform::log(platform::stringWithFormat(QStringLiteral("share failed: %@"), {error}));
        bridge::showContent(QStringLiteral("分享失败"));
    }
}

//! The kit's share panel shows what the sharing service sends.
void installSharePanel()
{
    using platform::share::ShareService;
    // The panel gets the content after the cuts for the target, and its picture is decoded again
    // from the encoded bytes. The outcome comes back through done, which the inner function copies
    // because the panel may close after this one has returned.
    ShareService::setPresenter([](Target target, const ShareContent& content, std::function<void(ShareState)> done) {
        ui::SharePanel::Content panel;
        panel.targetName = platform::share::targetName(target);
        panel.title = content.title;
        panel.text = content.text;
        panel.link = content.url;
        panel.picture = ui::Image::fromData(content.imageData);
        ui::SharePanel::show(panel, [done](ui::SharePanel::Outcome outcome) {
            switch (outcome) {
            case ui::SharePanel::Outcome::Sent: done(ShareState::Success); break;
            case ui::SharePanel::Outcome::Failed: done(ShareState::Fail); break;
            case ui::SharePanel::Outcome::Cancelled: done(ShareState::Cancel); break;
            }
        });
    });
}

} // namespace shell
