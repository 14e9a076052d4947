/*
 * Converts the mixed list of local images, uploaded vote pictures and web addresses into the
 * pictures the base browser shows.
 */
#include "votes/BrowserPictureViewController.h"

BrowserPictureViewController::BrowserPictureViewController(QObject* parent) : ui::PictureBrowserViewController(parent) {}

QList<BrowserPictureViewController::Item> BrowserPictureViewController::items(const QList<VotePictureInfo>& pictures)
{
    QList<Item> out;
    for (const VotePictureInfo& p : pictures)
        out.append(p);
    return out;
}

QList<BrowserPictureViewController::Item> BrowserPictureViewController::items(const QStringList& addresses)
{
    QList<Item> out;
    for (const QString& a : addresses)
        out.append(a);
    return out;
}

ui::BrowserPicture BrowserPictureViewController::picture(const Item& item)
{
    if (const auto* image = std::get_if<QImage>(&item))
        return ui::BrowserPicture(*image);
    // An uploaded picture without its local image becomes an empty entry; its web address is not
    // used instead.
    if (const auto* info = std::get_if<VotePictureInfo>(&item))
        return info->image.isNull() ? ui::BrowserPicture() : ui::BrowserPicture(info->image);
    return ui::BrowserPicture(std::get<QString>(item));
}

void BrowserPictureViewController::viewDidLoad()
{
    // The conversion runs before the base class loads, so imageArray has to be filled before the
    // view is first loaded; later changes to it are not picked up here.
    pictures.clear();
    for (const Item& item : std::as_const(imageArray))
        pictures.append(picture(item));
    ui::PictureBrowserViewController::viewDidLoad();
}
