#pragma once

#include "platform/media/PhotoLibrary.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/Weak.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace ui {

class ImagePickerController;

//! What the picker tells its caller. Closing the picker is the caller's
//! business; without a delegate (or with these defaults) it dismisses itself.
//! Held weakly.
class ImagePickerControllerDelegate : public WeakTarget {
public:
    //! A picture or movie was chosen or taken; `info` by the picker's keys.
    virtual void imagePickerController(ImagePickerController& picker, const QVariantMap& info);
    virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

//! The phone's system image picker: the photo library (albums, then a grid of
//! one album, one tap picks) or a camera, presented modally by a screen.
//!
//! The library source reads platform::media::PhotoLibrary (thumbnails load off
//! the UI thread); a refused library shows the phone's lock text. For a person
//! at the desktop the album list also offers "文件…", a file dialog for any
//! picture or movie on the computer. The camera source shows what the camera
//! settings deliver (platform::media::Camera) and takes it with the shutter;
//! without a camera it shows "没有可用的相机" and offers only cancelling.
//!
//! Movies are handed over as a copy under the app home's tmp/ (the caller may
//! move or remove that file); library pictures also carry their asset URL.
class ImagePickerController : public NavigationController {
    Q_OBJECT
public:
    enum class SourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
    enum class CameraDevice { Rear = 0, Front = 1 };

    // Media types.
    static constexpr const char* kMediaTypeImage = "public.image";
    static constexpr const char* kMediaTypeMovie = "public.movie";
    // Keys of the info handed over.
    static constexpr const char* kMediaType = "UIImagePickerControllerMediaType";
    static constexpr const char* kOriginalImage = "UIImagePickerControllerOriginalImage"; //!< ui::Image
    static constexpr const char* kMediaURL = "UIImagePickerControllerMediaURL";           //!< QUrl (file)
    static constexpr const char* kReferenceURL = "UIImagePickerControllerReferenceURL";   //!< QUrl (asset)
    static constexpr const char* kMediaMetadata = "UIImagePickerControllerMediaMetadata"; //!< QVariantMap (camera)

    explicit ImagePickerController(QObject* parent = nullptr);
    ~ImagePickerController() override;

    static bool isSourceTypeAvailable(SourceType type);
    static bool isCameraDeviceAvailable(CameraDevice device);
    static QStringList availableMediaTypesForSourceType(SourceType type);

    SourceType sourceType() const { return source_; }
    //! Set before the picker is shown: rebuilds its first screen.
    void setSourceType(SourceType type);
    QStringList mediaTypes() const { return mediaTypes_; }
    //! Default: pictures only.
    void setMediaTypes(const QStringList& types);
    CameraDevice cameraDevice() const { return device_; }
    void setCameraDevice(CameraDevice device);

    void setDelegate(ImagePickerControllerDelegate* delegate) { delegate_ = delegate; }
    ImagePickerControllerDelegate* delegate() const { return delegate_; }

    //! The picture of an info (null when it carries none).
    static Image originalImage(const QVariantMap& info);

    // What the picker's screens do (also used by the test driver) ------------
    //! Finishes with a library item.
    bool pickAsset(const platform::media::Asset& asset);
    //! Finishes with a file from outside the library (the file dialog).
    bool pickFile(const QString& path);
    //! The camera's shutter: finishes with what the camera delivers.
    bool takePicture();
    void cancel();
    //! The library filter that matches the media types.
    platform::media::AssetsFilter assetsFilter() const;

protected:
    void viewWillAppear(bool animated) override;

private:
    void rebuild();
    void finish(const QVariantMap& info);
    QVariantMap infoForFile(const QString& path, bool* ok);
    SourceType source_ = SourceType::PhotoLibrary;
    QStringList mediaTypes_;
    CameraDevice device_ = CameraDevice::Rear;
    Weak<ImagePickerControllerDelegate> delegate_;
    bool finished_ = false;
};

} // namespace ui
