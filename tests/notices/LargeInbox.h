#pragma once
// A large inbox as the server sends it: notices as the server writes them,
// about 400 bytes each, for the test and the benchmark of a long first page.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace noticestest {

//! An inbox reply of `count` notices, newest first.
inline QJsonObject largeInbox(int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{
            {"id", QString::number(200000 - i)},
            {"content", QStringLiteral("明天上午八点在操场举行升旗仪式，请同学们穿校服准时到校，带齐文具。第%1条").arg(i)},
            {"requestDate", QStringLiteral("2026-12-%1 09:30:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
            {"fromuid", QString::number(3000 + i % 50)},
            {"fromuname", "张老师"},
            {"pushmsgtype", "CLASSES_PUSHMSG"},
            {"pushmsgtypename", "班级通知"},
            {"returnstatus", i % 3 ? "" : "0"},
            {"schoolname", "实验小学"},
            {"gradename", "三年级"},
            {"usergroupname", "2班"},
            {"needreply", i % 5 ? "0" : "1"},
            {"usergroupid", QString::number(40 + i % 7)}});
    return QJsonObject{{"code", "0"}, {"msg", ""}, {"smslist", rows}};
}

} // namespace noticestest
