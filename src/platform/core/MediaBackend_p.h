#pragma once

// The one choice of Qt Multimedia's backend for the whole process, made by
// every module that links Qt Multimedia before it first touches it (the
// backend is picked once, on first use, for every later user in the process).
// Header only: the modules link nothing of ours.
//
// Qt's default backend on Linux is GStreamer, which crashes in the player
// when the GStreamer base plugins are missing (as on a bare Debian with only
// the Qt packages); the FFmpeg backend plays from Debian's FFmpeg libraries
// alone. A QT_MEDIA_BACKEND set by the person running the app is kept.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QString>
#include <QStringList>

namespace platform::media {

inline void chooseMediaBackend()
{
    if (qEnvironmentVariableIsSet("QT_MEDIA_BACKEND"))
        return;
    QStringList folders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders)
        if (QFileInfo::exists(folder + QStringLiteral("/multimedia/libffmpegmediaplugin.so"))) {
            qputenv("QT_MEDIA_BACKEND", QByteArrayLiteral("ffmpeg"));
            return;
        }
}

} // namespace platform::media
