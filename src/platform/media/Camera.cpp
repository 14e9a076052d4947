/*
 * Answers questions about the two cameras from one setting each, whose value is the path of the
 * file that camera delivers. The availability and movie checks both go through deliveryFor(), so
 * they judge the same resolved path.
 */
#include "platform/media/Camera.h"

#include "platform/core/AppHome.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/services/ServiceSettings.h"

#include <QDir>
#include <QFileInfo>

namespace platform::media {

namespace {
QString keyFor(Camera::Device device)
{
    return QString::fromLatin1(device == Camera::Device::Front ? ServiceSettings::kMediaFrontCamera
                                                               : ServiceSettings::kMediaCamera);
}
} // namespace

QString Camera::deliveryFor(Device device)
{
    const QString v = ServiceSettings::value(keyFor(device)).trimmed();
    // Checked before resolving, so that a blank setting stays "no camera" and is not taken as a
    // path relative to the app home.
    if (v.isEmpty())
        return {};
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : AppHome::resolve(v);
}

bool Camera::isAvailable(Device device)
{
    const QString path = deliveryFor(device);
    if (path.isEmpty())
        return false;
    const QFileInfo f(path);
    // A setting alone is not enough: a missing file, a folder or an unknown suffix also counts as
    // no camera.
    return f.isFile() && f.isReadable() &&
           (PhotoLibrary::isPhotoSuffix(f.suffix()) || PhotoLibrary::isMovieSuffix(f.suffix()));
}

void Camera::setDelivery(Device device, const QString& path)
{
    ServiceSettings::set(keyFor(device), path.isNull() ? QStringLiteral("") : path);
}

bool Camera::deliversMovie(Device device)
{
    // Goes by the suffix alone; whether the file exists is for isAvailable() to say.
    return PhotoLibrary::isMovieSuffix(QFileInfo(deliveryFor(device)).suffix());
}

} // namespace platform::media
