#include "platform/movie/MovieExport.h"

#include "platform/core/Module.h"
#include "platform/core/RunLoop.h"
#include "platform/movie/MovieModule_p.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

namespace platform::media {

QString MovieExport::targetPathFor(const QString& sourcePath)
{
    const QFileInfo info(sourcePath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".mp4"));
}

bool MovieExport::isMp4File(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    return head.size() == 12 && head.mid(4, 4) == "ftyp";
}

QString MovieExport::exportToMp4Now(const QString& sourcePath, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    if (sourcePath.isEmpty() || !QFileInfo(sourcePath).isFile())
        return fail(QStringLiteral("no movie at %1").arg(sourcePath));
    const QString target = targetPathFor(sourcePath);
    if (isMp4File(sourcePath)) {
        if (QFileInfo(target) == QFileInfo(sourcePath))
            return target;
        QFile::remove(target);
        if (!QFile::copy(sourcePath, target))
            return fail(QStringLiteral("cannot copy to %1").arg(target));
        return target;
    }
    if (QFileInfo(target) == QFileInfo(sourcePath))
        return fail(QStringLiteral("the source is named like its target"));
    QString loadError;
    auto* remuxer = loadModule<MovieRemuxer>(QStringLiteral("movie"), &loadError);
    if (!remuxer)
        return fail(loadError);
    const QString why = remuxer->remuxToMp4(sourcePath, target);
    if (!why.isEmpty())
        return fail(why);
    return target;
}

void MovieExport::exportToMp4(const QString& sourcePath, Completion completion)
{
    platform::DispatchQueue::global().async([sourcePath, completion = std::move(completion)] {
        QString error;
        const QString path = exportToMp4Now(sourcePath, &error);
        platform::MainQueue::async([completion, path, error] {
            if (completion)
                completion(path, error);
        });
    });
}

} // namespace platform::media
