#pragma once

#include "platform/ui/screens/ViewController.h"

#include <QImage>

#include <functional>
#include <future>

namespace ui {
class ImageView;
}

namespace shell {

//! The first root screen of each run: shows the stored cover picture, asks the
//! server for the current one, keeps it for the next start and then posts
//! `loginStateChange` (exactly once, at the latest after kSplashTimeout).
class SplashViewController : public ui::ViewController {
    Q_OBJECT
public:
    SplashViewController();
    ~SplashViewController() override;

    //! Starts the cover-picture request.
    void getDentify();
    //! Fetches the picture at `url` and stores it as Documents/ppp.png; `done`
    //! runs once the fetch has ended, however it ended.
    static void savePicturefromurl(const QString& url, std::function<void()> done);
    static bool savePicturefromimage(const QImage& image, const QString& path);
    static QImage getImagefrompath(const QString& path);
    //! "<home>/Documents/ppp.png".
    static QString picturePath();
    //! Draws the title of the picture shown before any cover picture is
    //! stored with the fonts, on the calling thread (any thread; a launch does
    //! it on the font thread): the launch text cache gets it for the next start.
    static void prepareDefaultCover();

    ui::ImageView* image_flash() const { return image_flash_; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void startpage();
    void showDefaultCover();

    ui::ImageView* image_flash_ = nullptr;
    QString loginName_;
    bool posted_ = false;
    std::uint64_t deadline_ = 0;
    std::future<QImage> drawnCover_; //!< the default cover, drawn beside the launch
};

} // namespace shell
