#include "shell/SplashViewController.h"

#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/core/FirstPaint.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/LaunchText.h"
#include "platform/ui/navigation/NavigationController.h"
#include "serverclient/Names.h"
#include "shell/SessionBridge.h"
#include "shell/ShellConfig.h"
#include "shell/ShellNotifications.h"

#include "platform/core/Net.h"
#include <QPainter>

#include <utility>

namespace shell {

namespace {

constexpr int kMaxPictureBytes = 10 * 1024 * 1024;
constexpr double kPictureHeight = 600;

//! The title of the default cover: the kit's face, as the status bar over it.
ui::TextPicture coverTitle(bool withFonts)
{
    const QString title = QStringLiteral("家校通");
    const QFont font = ui::Font::boldSystemFont(30);
    return withFonts ? ui::LaunchText::draw(title, font, Qt::white, 1) : ui::LaunchText::picture(title, font, Qt::white, 1);
}

//! The picture shown before any cover picture was stored. Its title comes
//! from the launch text cache, so a launch paints it without the fonts.
QImage defaultCover(const QSize& size)
{
    // Opaque: the first frame copies it without blending.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(226, 103, 8));
    QPainter p(&image);
    const ui::TextPicture title = coverTitle(false);
    // Centred in the upper three quarters.
    const double top = (size.height() - size.height() / 4 - (title.ascent + title.descent)) / 2;
    title.draw(p, QPointF((size.width() - title.advance) / 2, top + title.ascent));
    return image;
}

} // namespace

void SplashViewController::prepareDefaultCover() { coverTitle(true); }

SplashViewController::SplashViewController() = default;

SplashViewController::~SplashViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (deadline_)
        platform::MainQueue::cancel(deadline_);
}

QString SplashViewController::picturePath()
{
    return platform::stringWithFormat(QStringLiteral("%@/Documents/ppp.png"), {platform::AppHome::root()});
}

void SplashViewController::viewDidLoad()
{
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
    auto& d = platform::UserDefaults::standard();
    const QString splashimg = d.stringForKey(QStringLiteral("splashimg"));
    loginName_ = d.stringForKey(QString::fromLatin1(serverclient::kLoginNameKey));

    view()->setBackgroundColor(Qt::white);
    image_flash_ = new ui::ImageView(ui::Rect(0, 0, view()->width(), kPictureHeight), view());
    image_flash_->setContentMode(ui::ContentMode::ScaleAspectFill);
    image_flash_->setClipsToBounds(true);
    QImage picture;
    if (!splashimg.isEmpty())
        picture = getImagefrompath(picturePath());
    // The default cover stays when no stored picture can be read; one being
    // drawn ahead is taken at the first paint.
    if (!picture.isNull()) {
        image_flash_->setImage(ui::Image(picture));
    } else {
        // Drawn beside the launch on a thread of its own (a picture the size
        // of the screen costs the UI thread more in fresh memory than the rest
        // of its first frame), shown at the picture view's first paint; drawn
        // again when the fonts draw its title otherwise than the launch cache
        // had it.
        const QSize size(int(image_flash_->width()), int(kPictureHeight));
        drawnCover_ = std::async(std::launch::async, [size] { return defaultCover(size); });
        ui::beforeFirstPaint(image_flash_, [this] { showDefaultCover(); });
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(ui::LaunchText::kChangedNotification), [this](const platform::Notification&) {
                if (!image_flash_->image().isNull())
                    showDefaultCover();
            });
    }
    getDentify();
}

void SplashViewController::showDefaultCover()
{
    const QSize size(int(image_flash_->width()), int(kPictureHeight));
    QImage cover = drawnCover_.valid() ? drawnCover_.get() : QImage();
    if (cover.size() != size)
        cover = defaultCover(size);
    image_flash_->setImage(ui::Image(cover));
}

void SplashViewController::viewWillAppear(bool)
{
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void SplashViewController::startpage()
{
    if (posted_)
        return;
    posted_ = true;
    if (deadline_) {
        platform::MainQueue::cancel(deadline_);
        deadline_ = 0;
    }
    platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kLoginStateChangeNotification), true);
}

void SplashViewController::getDentify()
{
    // A stalled server must not keep the app at the splash.
    QPointer<SplashViewController> self(this);
    deadline_ = platform::MainQueue::after(ShellConfig::kSplashTimeout, [self] {
        if (self) {
            self->deadline_ = 0;
            self->startpage();
        }
    });
    bridge::getcoverimg(
        [self](const bridge::CoverReply& reply) {
            if (!self)
                return;
            if (reply.code == QLatin1String("0") && !reply.img.isEmpty()) {
                auto& d = platform::UserDefaults::standard();
                d.setString(reply.img, QStringLiteral("splashimg"));
                d.synchronize();
                savePicturefromurl(reply.img, [self] {
                    if (self)
                        self->startpage();
                });
                return;
            }
            self->startpage();
        },
        [self] {
            if (self)
                self->startpage();
        });
}

void SplashViewController::savePicturefromurl(const QString& url, std::function<void()> done)
{
    static platform::net::Manager* network = new platform::net::Manager;
    const QUrl address(url);
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")) {
        platform::log(platform::stringWithFormat(QStringLiteral("splash picture address refused: %@"), {url}));
        if (done)
            platform::MainQueue::async(done);
        return;
    }
    platform::net::Request request{address};
    request.transferTimeoutMs = int(ShellConfig::kSplashTimeout * 1000);
    request.maxBodyBytes = kMaxPictureBytes;
    platform::net::Reply* reply = network->get(request);
    QObject::connect(reply, &platform::net::Reply::finished, reply, [reply, done] {
        reply->deleteLater();
        if (reply->error() == platform::net::Error::None) {
            QImage image;
            if (image.loadFromData(reply->readAll()))
                savePicturefromimage(image, picturePath());
            else
                platform::log(QStringLiteral("splash picture could not be decoded"));
        } else {
            platform::log(platform::stringWithFormat(QStringLiteral("splash picture fetch failed: %@"),
                                                     {reply->errorString()}));
        }
        if (done)
            done();
    });
}

bool SplashViewController::savePicturefromimage(const QImage& image, const QString& path)
{
    if (image.isNull())
        return false;
    platform::AppHome::ensureDir(platform::AppHome::documents());
    // A picture that cannot be written leaves the stored one as it was.
    const QByteArray png = ui::Image(image).pngData();
    return !png.isEmpty() && platform::replaceFileContents(path, png);
}

QImage SplashViewController::getImagefrompath(const QString& path)
{
    QImage image;
    image.load(path);
    return image;
}

} // namespace shell
