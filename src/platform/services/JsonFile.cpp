#include "platform/services/JsonFile.h"

#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace platform::services {

QJsonObject readJsonObject(const QString& path, qint64 maxBytes)
{
    QFile f(path);
    if (!f.exists())
        return {};
    QString problem;
    QJsonObject obj;
    if (!f.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("services: cannot open %1").arg(path));
        return {};
    }
    if (f.size() > maxBytes) {
        problem = QStringLiteral("too large");
    } else {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        if (doc.isObject())
            obj = doc.object();
        else
            problem = err.error == QJsonParseError::NoError ? QStringLiteral("not an object") : err.errorString();
    }
    f.close();
    if (!problem.isEmpty()) {
        const QString aside = path + QStringLiteral(".corrupt");
        QFile::remove(aside);
        QFile::rename(path, aside);
        log(QStringLiteral("services: %1 is unreadable (%2), moved to %3").arg(path, problem, aside));
    }
    return obj;
}

bool writeJsonObject(const QString& path, const QJsonObject& object)
{
    AppHome::ensureDir(QFileInfo(path).absolutePath());
    // Whole or not at all, owner-only, without waiting for the disk.
    if (!replaceFileContents(path, QJsonDocument(object).toJson(QJsonDocument::Compact))) {
        log(QStringLiteral("services: cannot write %1").arg(path));
        return false;
    }
    return true;
}

} // namespace platform::services
