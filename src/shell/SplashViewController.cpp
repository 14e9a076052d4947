#include "shell/SplashViewController.h"

#include "platform/core/AppHome.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "serverclient/Names.h"
#include "shell/SessionBridge.h"
#include "shell/ShellConfig.h"
#include "shell/ShellNotifications.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSaveFile>

namespace shell {

namespace {

constexpr int kMaxPictureBytes = 10 * 1024 * 1024;

//! The picture shown before any cover picture was stored.
QImage defaultCover(const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(226, 103, 8));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont font;
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.drawText(image.rect().adjusted(0, 0, 0, -size.height() / 4), Qt::AlignCenter, QStringLiteral("家校通"));
    return image;
}

} // namespace

SplashViewController::SplashViewController() = default;

SplashViewController::~SplashViewController()
{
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
    const double height = 600;
    image_flash_ = new ui::ImageView(ui::Rect(0, 0, view()->width(), height), view());
    image_flash_->setContentMode(ui::ContentMode::ScaleAspectFill);
    image_flash_->setClipsToBounds(true);
    image_flash_->setImage(ui::Image(defaultCover(QSize(int(view()->width()), int(height)))));
    if (!splashimg.isEmpty()) {
        const QImage stored = getImagefrompath(picturePath());
        if (!stored.isNull())
            image_flash_->setImage(ui::Image(stored));
    }
    getDentify();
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
    static QNetworkAccessManager* network = new QNetworkAccessManager;
    const QUrl address(url);
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")) {
        platform::log(platform::stringWithFormat(QStringLiteral("splash picture address refused: %@"), {url}));
        if (done)
            platform::MainQueue::async(done);
        return;
    }
    QNetworkRequest request{address};
    request.setTransferTimeout(int(ShellConfig::kSplashTimeout * 1000));
    QNetworkReply* reply = network->get(request);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxPictureBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError) {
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!image.save(&file, "PNG")) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QImage SplashViewController::getImagefrompath(const QString& path)
{
    QImage image;
    image.load(path);
    return image;
}

} // namespace shell
