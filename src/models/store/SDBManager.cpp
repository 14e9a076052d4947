#include "models/store/SDBManager.h"

#include "platform/core/AppHome.h"
#include "models/store/Sql.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/StoreFile.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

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
    if (QSqlDatabase::contains(connectionName_)) {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen() && db.databaseName() == name_)
            return;
        close();
    }
    // Checked at open: a damaged file (a truncated one) is set aside and a new
    // one begun, whose tables the access classes make on their first use; a
    // file that cannot be written now (a full disk) is read as it is.
    const platform::SqliteStoreOpened opened = platform::openSqliteStore(
        {kFileName, name_, connectionName_, QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"),
         [](QSqlDatabase db, QSqlError* error) {
             // The journal keeps the file whole when the app dies mid-write.
             for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
                 QSqlQuery q(db);
                 if (!q.exec(QLatin1String(pragma))) {
                     *error = q.lastError();
                     return false;
                 }
             }
             return true;
         }});
    if (opened.access == platform::StoreAccess::Closed) {
        platform::log(QStringLiteral("不能打开数据库"));
        return;
    }
    if (opened.access == platform::StoreAccess::ReadWrite)
        migrate(dataBase());
}

namespace {
// One step brings the file from version `to - 1` to `to`. Steps only add
// (tables, indexes, columns with defaults): what older apps stored stays.
struct MigrationStep {
    int to;
    std::function<bool(QSqlDatabase)> run;
};

const std::vector<MigrationStep>& migrationSteps() {
    static const std::vector<MigrationStep> steps = {
        // 1: the lookup indexes by owner and id, for files made before them.
        {1, [](QSqlDatabase db) {
             const std::pair<const char*, const char*> indexes[] = {
                 {"IMContact_user", "CREATE INDEX IF NOT EXISTS IMContact_user_owner ON IMContact_user (userid, friendsuserid)"},
                 {"IMContactMember_group", "CREATE INDEX IF NOT EXISTS IMContactMember_group_owner ON IMContactMember_group (userid, friendsuserid)"},
                 {"IMContact_group", "CREATE INDEX IF NOT EXISTS IMContact_group_owner ON IMContact_group (userid, groupid)"},
                 {"IMInfo", "CREATE INDEX IF NOT EXISTS IMInfo_owner ON IMInfo (userid)"},
             };
             for (const auto& [table, statement] : indexes)
                 if (models::sql::hasTable(db, QString::fromLatin1(table)) &&
                     !models::sql::exec(db, QString::fromLatin1(statement)))
                     return false;
             return true;
         }},
    };
    return steps;
}
} // namespace

int SDBManager::schemaVersion() const {
    QSqlDatabase db = dataBase();
    if (!db.isOpen())
        return -1;
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA user_version")) && q.next() ? q.value(0).toInt() : -1;
}

void SDBManager::migrate(QSqlDatabase db) {
    const int version = schemaVersion();
    if (version < 0)
        return;
    if (version > kSchemaVersion) {
        platform::log(QStringLiteral("userInfo.sqlite: schema version %1 is newer than this app's %2; used as it is")
                          .arg(version)
                          .arg(kSchemaVersion));
        return;
    }
    for (const MigrationStep& step : migrationSteps()) {
        if (step.to <= version)
            continue;
        const bool done = models::sql::transaction(db, [&] {
            return step.run(db) && models::sql::exec(db, QStringLiteral("PRAGMA user_version = %1").arg(step.to));
        });
        if (!done) {
            platform::log(QStringLiteral("userInfo.sqlite: migration to schema version %1 failed").arg(step.to));
            return;
        }
    }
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
