/*
 * Finds sounds compiled into the program. The first lookup registers the resource data, and each
 * lookup then checks that the file exists.
 */
#include "platform/audio/AudioResources.h"

#include <QFileInfo>

// Stays outside any namespace, because the macro declares the resource's init function in the
// scope where it is used.
static void initAudioResources()
{
    Q_INIT_RESOURCE(audio);
}

namespace platform::audio {

QString pathForSound(const QString& bundleName, const QString& soundName, const QString& type)
{
    static const bool once = (initAudioResources(), true);
    (void)once;
    // Slashes are refused so that a name cannot reach into another folder.
    if (bundleName.isEmpty() || soundName.isEmpty() || bundleName.contains(QLatin1Char('/'))
        || soundName.contains(QLatin1Char('/')) || type.contains(QLatin1Char('/')))
        return QString();
    const QString path = QStringLiteral(":/%1.bundle/%2.%3").arg(bundleName, soundName, type);
    return QFileInfo(path).isFile() ? path : QString();
}

} // namespace platform::audio
