#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

namespace platform {

//! A friend or group application kept in the local object store.
struct ApplyEntity {
    qint64 objectId = 0; //!< the store's id; 0 until inserted
    QString applicantUsername;
    QString applicantNick;
    QString reason;
    QString receiverUsername;
    QString receiverNick;
    qint64 style = 0; //!< 0 friend request, 1 group invitation, 2 group join application
    QString groupId;
    QString groupSubject;
    bool operator==(const ApplyEntity&) const = default;
};

//! One condition of a fetch or delete: the field equals the value. The
//! conditions of a Predicate all hold ("receiverUsername = %@ and style = %i"
//! is {{"receiverUsername", name}, {"style", 0}}). Field names are checked
//! against the record's fields; values are bound, never spliced into SQL.
struct Match {
    QString field;
    QVariant value;
};
using Predicate = std::vector<Match>;

//! The app's local object store: one SQLite file (WAL, schema version in
//! user_version) in the default store folder, Library/Application Support/<app>/.
//! Changes are written through at once; saveToPersistentStoreAndWait() makes
//! sure they are on disk. A file that is not a readable store is moved aside
//! ("<name>.corrupt-<time>") and a new one made, so nothing is silently lost.
class ObjectStore {
public:
    //! Opens the default store under `storeName` ("Quvela.sqlite"), replacing
    //! one opened before. False (and a console line) when it cannot be opened.
    static bool setupCoreDataStackWithStoreNamed(const QString& storeName);
    //! Names the default store as setupCoreDataStackWithStoreNamed does, but
    //! opens it at the first defaultStore() call: a launch need not wait for
    //! SQLite. False only for a name that is not a plain file name.
    static bool prepareCoreDataStackWithStoreNamed(const QString& storeName);
    //! The default store (opened here when it was only prepared); null before
    //! setup, after opening failed, or once the app home has changed.
    static ObjectStore* defaultStore();
    //! Closes the default store.
    static void cleanUp();
    static QString defaultStoreFolder();

    explicit ObjectStore(const QString& filePath);
    ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    bool isOpen() const;
    QString filePath() const { return path_; }
    QString lastError() const { return lastError_; }
    //! Where a damaged file was moved when the store was opened, else empty.
    QString setAsidePath() const { return setAside_; }
    //! Whether the file could only be read (a full disk, a read-only file):
    //! it is kept as it was and every write fails.
    bool isReadOnly() const { return readOnly_; }

    //! The records that match, in the order they were inserted; nullopt when
    //! the predicate names an unknown field or the store fails.
    std::optional<std::vector<ApplyEntity>> findAllApplyEntities(const Predicate& where = {});
    //! Inserts the record and gives it its id.
    bool insertApplyEntity(ApplyEntity& entity);
    //! Deletes one record by its id.
    bool deleteEntity(const ApplyEntity& entity);
    //! Deletes every record that matches; the number deleted, -1 on failure.
    int deleteAllApplyEntitiesMatching(const Predicate& where);
    bool saveToPersistentStoreAndWait();

private:
    bool createSchema(QSqlDatabase db, QSqlError* error);
    void close();

    QString path_;
    QString connection_;
    QString lastError_;
    QString setAside_;
    bool readOnly_ = false;
};

} // namespace platform
