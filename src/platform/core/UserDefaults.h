#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace platform {

//! The phone's user-defaults store: a persistent map of typed values (text,
//! integer, boolean, double, bytes, and lists/maps of these).
//!
//! An absent key reads as a null QString / 0 / false; an empty text stays an
//! empty, non-null text. Changes are written to Library/Preferences/defaults.cbor
//! shortly after they are made (and at synchronize()), atomically, mode 0600.
//! A file that cannot be read is moved aside and the store starts empty.
class UserDefaults {
public:
    //! The store of the current app home (re-opened when the home changes).
    static UserDefaults& standard();
    //! Drops the shared instance (after flushing it); the next standard() reopens.
    static void resetStandard();

    explicit UserDefaults(QString filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QVariant objectForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList keys() const;

    //! Stores `value`; an invalid QVariant or a null QString removes the key.
    void setObject(const QVariant& value, const QString& key);
    void setString(const QString& value, const QString& key) { setObject(value.isNull() ? QVariant() : QVariant(value), key); }
    void setInteger(qint64 value, const QString& key) { setObject(QVariant(value), key); }
    void setBool(bool value, const QString& key) { setObject(QVariant(value), key); }
    void setDouble(double value, const QString& key) { setObject(QVariant(value), key); }
    void removeObjectForKey(const QString& key);

    //! Writes pending changes now (atomically: the old file or the new one,
    //! never a part); the disk catches up off the UI thread. False when the
    //! file could not be written.
    bool synchronize();
    //! synchronize(), then waits until the file is on the disk (quitting).
    void writeThrough();

    QString filePath() const { return path_; }
    //! Where a corrupt file was moved, when load found one (else empty).
    QString setAsidePath() const { return setAside_; }
    //! Whether the file is there but could not be read: it is kept as it is
    //! and never written over in this run.
    bool isReadOnly() const { return readOnly_; }

private:
    void load();
    void scheduleWrite();

    QString path_;
    QString setAside_;
    QVariantMap values_;
    bool dirty_ = false;
    bool writeScheduled_ = false;
    bool readOnly_ = false;
};

} // namespace platform
