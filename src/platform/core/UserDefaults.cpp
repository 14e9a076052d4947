/*
 * Keeps typed values in a map in memory, loaded from one CBOR file by the constructor and written
 * back whole. A change marks the store dirty and queues one write on the main queue; synchronize()
 * does the writing, whether called from there, by a caller or by the destructor. Getters read the
 * map alone and never touch the file. When the file could not be read, or was broken and could not
 * be moved away, the store still works in memory but synchronize() refuses to write.
 */
#include "platform/core/UserDefaults.h"

#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/core/StoreFile.h"

#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace platform {
namespace {

std::unique_ptr<UserDefaults>& sharedRef()
{
    static std::unique_ptr<UserDefaults> p;
    return p;
}

QString defaultsPath()
{
    return AppHome::library() + QStringLiteral("/Preferences/defaults.cbor");
}

// Empty texts must come back non-null so they stay apart from absent ones.
QVariant fixStrings(QVariant v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        if (v.toString().isNull())
            return QVariant(QString::fromLatin1(""));
        return v;
    case QMetaType::QVariantList: {
        QVariantList list = v.toList();
        for (auto& e : list)
            e = fixStrings(e);
        return list;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = v.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = fixStrings(it.value());
        return map;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Integers are all kept as LongLong, so a value set as Int 5 has the same type as the 5
        // read back from the file. The comparison in setObject() and the type switch in
        // stringForKey() rely on this.
        return QVariant(v.toLongLong());
    default:
        return v;
    }
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    auto& p = sharedRef();
    // The new store is loaded before the assignment destroys the old one, whose destructor then
    // flushes pending changes to its own path.
    if (!p || p->filePath() != defaultsPath())
        p = std::make_unique<UserDefaults>(defaultsPath());
    return *p;
}

void UserDefaults::resetStandard()
{
    sharedRef().reset();
}

UserDefaults::UserDefaults(QString filePath) : path_(std::move(filePath))
{
    load();
}

UserDefaults::~UserDefaults()
{
    // Last chance for changes whose queued write has not run; that write later finds another
    // store, or none, and does nothing.
    if (dirty_)
        synchronize();
}

void UserDefaults::load()
{
    QFile file(path_);
    if (!file.exists())
        return;
    // A file that cannot be read now (no permission, an I/O error) is not a
    // broken one: it is kept, and this run writes nothing over it.
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    // The error is checked after readAll() too, because a read that breaks off midway returns just
    // the bytes it got, which would then look like a damaged file.
    if (!opened || file.error() != QFileDevice::NoError) {
        readOnly_ = true;
        log(QStringLiteral("user defaults: cannot read %1 (%2); kept as it is, running without writing")
                .arg(path_, file.errorString()));
        return;
    }
    file.close();
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap()) {
        const QString why = error.error != QCborError::NoError ? error.errorString() : QStringLiteral("not a map");
        setAside_ = setAsideUnreadableFile(QStringLiteral("user defaults"), path_, why);
        // Once the broken file is moved away the path is free for a new one; an empty result means
        // it is still there and must not be overwritten.
        readOnly_ = setAside_.isEmpty();
        return;
    }
    const QVariantMap raw = value.toMap().toVariantMap();
    for (auto it = raw.begin(); it != raw.end(); ++it)
        values_.insert(it.key(), fixStrings(it.value()));
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    return values_.value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const auto it = values_.constFind(key);
    if (it == values_.constEnd())
        return QString();
    // Numbers and booleans come back as text, for example 5 as "5" and true as "true"; bytes,
    // lists and maps give a null text, like an absent key.
    switch (it->typeId()) {
    case QMetaType::QString:
        return it->toString();
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return it->toString();
    default:
        return QString();
    }
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    return values_.value(key).toLongLong();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    // Texts need their own rule, since QVariant::toBool() would take "no" as true. Here " YES ",
    // "true" and "2" are true, while "no", "abc" and "0" are false because they parse to 0.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("yes") || s == QLatin1String("true") || s.toLongLong() != 0;
    }
    return v.toBool();
}

double UserDefaults::doubleForKey(const QString& key) const
{
    return values_.value(key).toDouble();
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    // No conversion is made: a value of another type reads as empty, just like an absent key.
    // contains() tells the two apart.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

bool UserDefaults::contains(const QString& key) const
{
    return values_.contains(key);
}

QStringList UserDefaults::keys() const
{
    return values_.keys();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid() || (value.typeId() == QMetaType::QString && value.toString().isNull())) {
        removeObjectForKey(key);
        return;
    }
    QVariant fixed = fixStrings(value);
    // The same value again changes nothing, and costs no write (a launch
    // sets the login-state keys it finds already set).
    const auto it = values_.constFind(key);
    // The types are compared as well because QVariant can find values of different numeric types
    // equal; replacing integer 1 by double 1.0 must still be stored.
    if (it != values_.constEnd() && it->typeId() == fixed.typeId() && *it == fixed)
        return;
    values_.insert(key, std::move(fixed));
    scheduleWrite();
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    if (values_.remove(key) > 0)
        scheduleWrite();
}

void UserDefaults::scheduleWrite()
{
    dirty_ = true;
    if (writeScheduled_)
        return;
    writeScheduled_ = true;
    // Coalesce a burst of changes into one write at the next turn of the loop.
    const QString path = path_;
    // The path is captured instead of this, as the store may be gone when the call runs. Only the
    // shared store is served here; one constructed directly writes at synchronize() or in its
    // destructor.
    MainQueue::async([path] {
        auto& p = sharedRef();
        // A cleared flag means synchronize() has run since the call was queued, so there is
        // nothing left to do.
        if (p && p->path_ == path && p->writeScheduled_) {
            p->writeScheduled_ = false;
            if (p->dirty_)
                p->synchronize();
        }
    });
}

bool UserDefaults::synchronize()
{
    writeScheduled_ = false;
    if (!dirty_)
        return true;
    if (readOnly_)
        return false; // the file that could not be read stays as it is
    const QFileInfo info(path_);
    AppHome::ensureDir(info.absolutePath());
    // Whole or not at all, without waiting for the disk (see replaceFileContents).
    if (!replaceFileContents(path_, QCborValue::fromVariant(values_).toCbor())) {
        log(QStringLiteral("user defaults: writing %1 failed").arg(path_));
        return false;
    }
    // Reached only after a successful write. After a failed one the changes stay dirty, and the
    // next change, synchronize() or the destructor tries again.
    dirty_ = false;
    return true;
}

void UserDefaults::writeThrough()
{
    // The wait follows even when nothing was dirty, because an earlier write may still be on its
    // way to the disk.
    synchronize();
    waitForFileWrites();
}

} // namespace platform

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Core, "UserDefaults",
                                                  [] { platform::UserDefaults::resetStandard(); });
} // namespace
