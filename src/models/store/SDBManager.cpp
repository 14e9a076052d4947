#include "models/store/SDBManager.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlQuery>

#include <memory>

namespace {

const QString kFileName = QStringLiteral("userInfo.sqlite");
// Never destroyed by the C++ runtime: the SQL driver registry is gone by
// then. The connection is closed while the application object still lives.
std::unique_ptr<SDBManager>& managerRef() {
    static auto* holder = new std::unique_ptr<SDBManager>;
    return *holder;
}

void closeAtExit() {
    managerRef().reset();
}

QString expectedPath() {
    return platform::AppHome::documents() + u'/' + kFileName;
}

} // namespace

SDBManager& SDBManager::defaultDBManager() {
    auto& manager = managerRef();
    if (!manager || manager->name() != expectedPath()) {
        static const bool registered = [] {
            if (QCoreApplication::instance())
                qAddPostRoutine(closeAtExit);
            return true;
        }();
        (void)registered;
        manager.reset();
        manager = std::make_unique<SDBManager>();
    }
    return *manager;
}

void SDBManager::closeDefault() {
    managerRef().reset();
}

SDBManager::SDBManager() {
    static QAtomicInt counter;
    connectionName_ = QStringLiteral("userInfo-%1").arg(counter.fetchAndAddRelaxed(1));
    if (initializeDBWithName(kFileName) == -1)
        platform::log(QStringLiteral("数据库初始化失败"));
    else
        platform::log(QStringLiteral("数据库初始化成功"));
}

SDBManager::~SDBManager() {
    close();
}

int SDBManager::initializeDBWithName(const QString& fileName) {
    if (fileName.isEmpty())
        return -1;
    platform::AppHome::ensureDir(platform::AppHome::documents());
    name_ = platform::AppHome::documents() + u'/' + fileName;
    const bool existed = QFileInfo::exists(name_);
    connect();
    return existed ? 1 : 0;
}

void SDBManager::connect() {
    if (!QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(name_);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (db.databaseName() != name_) {
        db.close();
        db.setDatabaseName(name_);
    }
    if (db.isOpen())
        return;
    // The file holds the saved account's enciphered password and the contact
    // cache: owner-only, and SQLite gives its -wal and -shm files its mode.
    platform::AppHome::protectSqliteFile(name_);
    if (!db.open()) {
        platform::log(QStringLiteral("不能打开数据库"));
        return;
    }
    // The journal keeps the file whole when the app dies mid-write.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    platform::AppHome::protectSqliteFile(name_);
}

bool SDBManager::close() {
    if (!QSqlDatabase::contains(connectionName_))
        return false;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    return true;
}

QSqlDatabase SDBManager::dataBase() const {
    if (!QSqlDatabase::contains(connectionName_))
        return {};
    return QSqlDatabase::database(connectionName_, false);
}

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Models, "SDBManager",
                                                  [] { managerRef().reset(); });
} // namespace
