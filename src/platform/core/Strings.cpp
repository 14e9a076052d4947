/*
 * Looks up texts by key in one process-wide hash, filled from the JSON resources when a lookup or
 * set() first needs it. Files are read in name order, so a key found in two files keeps the text
 * of the later one. reload() empties the hash and drops the loaded mark, and texts given through
 * set() go with it.
 */
#include "platform/core/Strings.h"

#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

// The table ships inside this static library; make sure the linker keeps it.
static void initCoreResources()
{
    // The macro must be used outside any namespace, so this function stands at global scope.
    Q_INIT_RESOURCE(core);
}

namespace platform {
namespace {

QHash<QString, QString>& table()
{
    static QHash<QString, QString> t;
    return t;
}

bool& loaded()
{
    static bool b = false;
    return b;
}

void loadAll()
{
    loaded() = true;
    initCoreResources();
    const QDir dir(QStringLiteral(":/strings"));
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        if (!doc.isObject()) {
            log(QStringLiteral("strings: %1 is not a JSON object (%2)").arg(name, err.errorString()));
            continue;
        }
        const QJsonObject obj = doc.object();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            table().insert(it.key(), it.value().toString());
    }
}

} // namespace

QString Strings::localized(const QString& key, const QString& fallback)
{
    if (!loaded())
        loadAll();
    const auto it = table().constFind(key);
    if (it != table().constEnd())
        return *it;
    // Only a null fallback gives the key; an empty, non-null one is returned as it is.
    return fallback.isNull() ? key : fallback;
}

void Strings::set(const QString& key, const QString& text)
{
    // Loading first keeps a later load from overwriting the text set here.
    if (!loaded())
        loadAll();
    table().insert(key, text);
}

void Strings::reload()
{
    // Read again at the next lookup: a launch registers several tables.
    table().clear();
    loaded() = false;
}

} // namespace platform
