/*
 * Reads and writes small JSON objects on disk, keeping content that could not be understood from
 * being overwritten. A read that finds a bad file has it moved aside; if that fails, the path goes
 * into a set shared by both functions, and later writes to it are refused. The path is compared as
 * spelled, so readers and writers must pass the same text.
 */
#include "platform/services/JsonFile.h"

#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/StoreFile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>

namespace platform::services {

namespace {
//! Files found unreadable that could not be moved aside: nothing is written
//! over them in this run.
QSet<QString>& heldFiles()
{
    static QSet<QString> held;
    return held;
}
const RegisteredReset kResetHeld(ResetStage::Services, "services.jsonFiles", [] { heldFiles().clear(); });
} // namespace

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
    // Checked before reading, so an oversized file is never loaded; exactly maxBytes is still
    // accepted.
    if (f.size() > maxBytes) {
        problem = QStringLiteral("too large");
    } else {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        // Valid JSON of another kind, such as an array, leaves no parse error, so it gets its own
        // wording.
        if (doc.isObject())
            obj = doc.object();
        else
            problem = err.error == QJsonParseError::NoError ? QStringLiteral("not an object") : err.errorString();
    }
    f.close();
    // An empty result is taken to mean that the file is still in place.
    if (!problem.isEmpty() && setAsideUnreadableFile(QStringLiteral("services"), path, problem).isEmpty())
        heldFiles().insert(path);
    return obj;
}

bool writeJsonObject(const QString& path, const QJsonObject& object)
{
    if (heldFiles().contains(path)) {
        log(QStringLiteral("services: %1 is kept as it was found; not written").arg(path));
        return false;
    }
    AppHome::ensureDir(QFileInfo(path).absolutePath());
    // Whole or not at all, owner-only, without waiting for the disk.
    if (!replaceFileContents(path, QJsonDocument(object).toJson(QJsonDocument::Compact))) {
        log(QStringLiteral("services: cannot write %1").arg(path));
        return false;
    }
    return true;
}

} // namespace platform::services
