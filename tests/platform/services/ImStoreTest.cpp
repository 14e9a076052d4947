// The chat engine's store file: a damaged one is set aside under its time,
// and a second damaged one never takes the first copy's place.
#include "support/AppTest.h"

#include "platform/core/AppHome.h"
#include "platform/services/im/xmpp/ImStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class ImStoreTest : public testsupport::AppTest {};

QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

TEST_F(ImStoreTest, EachBrokenStoreIsKeptUnderItsOwnTime)
{
    const QString path = platform::AppHome::resolve("Library/im/accounts/312/store.sqlite");
    platform::im::xmpp::ImStore store;
    for (const QByteArray& garbage : {QByteArray(4096, 'a'), QByteArray(4096, 'b')}) {
        ASSERT_TRUE(store.open(path));
        store.setValue("k", "v");
        store.close();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(garbage);
        f.close();
        ASSERT_TRUE(store.open(path));
        EXPECT_FALSE(store.isReadOnly());
        EXPECT_TRUE(store.value("k").isNull()) << "a new store";
        store.close();
        advance(1);
    }
    const QDir folder = QFileInfo(path).dir();
    const QStringList copies = folder.entryList({"store.sqlite.corrupt-*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(copies.size(), 2) << copies.join(' ').toStdString();
    EXPECT_EQ(contentsOf(folder.filePath(copies.at(0))), QByteArray(4096, 'a'));
    EXPECT_EQ(contentsOf(folder.filePath(copies.at(1))), QByteArray(4096, 'b'));
    EXPECT_TRUE(logged("im: store: " + path + " is damaged"));
}

} // namespace
