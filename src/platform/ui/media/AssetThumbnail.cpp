/*
 * Keeps two dynamic properties on the view, the running request's id and the wanted path, to tie a
 * finished load to the latest call. A result whose path no longer matches is dropped.
 */
#include "platform/ui/media/AssetThumbnail.h"

#include "platform/media/ThumbnailLoader.h"
#include "platform/ui/controls/ImageView.h"

#include <QPointer>

namespace ui {

namespace {
constexpr const char* kRequestProperty = "schoolhome.assetThumbnailRequest";
constexpr const char* kPathProperty = "schoolhome.assetThumbnailPath";
} // namespace

void showAssetThumbnail(ImageView* view, const platform::media::Asset& asset, int points)
{
    if (!view)
        return;
    auto& loader = platform::media::ThumbnailLoader::shared();
    loader.cancel(view->property(kRequestProperty).toULongLong());
    view->setProperty(kRequestProperty, QVariant());
    const QString path = asset.filePath();
    view->setProperty(kPathProperty, path);
    // Empties the view first, so a reused cell doesn't show the previous item's picture while
    // loading.
    view->setImage(Image());
    if (asset.isNull())
        return;
    QPointer<ImageView> target(view);
    // With points at 75 this asks for 150 pixels, shown at scale 2.
    const std::uint64_t id = loader.load(path, points * 2, [target, path](const QImage& thumb) {
        if (!target || target->property(kPathProperty).toString() != path)
            return;
        target->setProperty(kRequestProperty, QVariant());
        target->setImage(Image(thumb, 2.0));
    });
    if (id && target)
        view->setProperty(kRequestProperty, QVariant::fromValue<qulonglong>(id));
}

} // namespace ui
