/*
 * Builds a feed reply from post indexes alone, so the same count gives the same JSON on every run.
 * longFeed calls ordinaryPost for 0 up to count - 1, and the varying fields are worked out from
 * that index with remainders instead of random numbers. Picture, like and comment counts follow i
 * % 5, i % 6 and i % 4, so their combination repeats every 60 posts. Members are numbers from 0 to
 * 39; names, ids and avatars derive from that number, so a member has the same identity as author
 * and as commenter.
 */
#pragma once
// A long class-circle feed as the server sends it, for the tests and the
// benchmark that bound what the feed keeps per post. Pictures and avatars
// point at the class circle fixtures' own (served by the loopback server).

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace classcircletest {

// A post asks left() for up to 89 characters of this; left() returns the whole string when asked
// for more than it holds.
inline const QString kFeedSentence = QStringLiteral("今天下午的科学课上同学们分组做了种子发芽的小实验，每个小组都认真记录了观察结果，"
                                         "回家以后请家长和孩子一起继续观察，周五带来交流。");

inline QString feedMember(int m) { return m == 0 ? QStringLiteral("李老师") : QStringLiteral("家长%1").arg(m); }

//! Post `i` of an ordinary class: a text of 30 to 90 characters, up to four
//! pictures, up to five likers and three comments, 40 members writing.
inline QJsonObject ordinaryPost(int i)
{
    // 7 shares no factor with 40, so 40 posts in a row have 40 different authors: posts 0, 1 and 2
    // are by members 0, 7 and 14. The index must not be negative, or % would give negative member
    // numbers.
    const int author = (i * 7) % 40;
    // Post 299 reads day 01 at 12:59 and post 300 day 02 at 13:00: the hour counts on through the
    // change of day and wraps after 12 hours.
    const QString date = QStringLiteral("2026-12-%1 %2:%3:00")
                             .arg(1 + (i / 300) % 28, 2, 10, QLatin1Char('0'))
                             .arg(8 + (i / 60) % 12, 2, 10, QLatin1Char('0'))
                             .arg(i % 60, 2, 10, QLatin1Char('0'));
    QJsonArray pictures, likes, comments;
    // Steps of 5 leave room for a post's four pictures at most, so picture ids stay unique: post 4
    // uses 700020 to 700023.
    for (int k = 0; k < i % 5; ++k)
        pictures.append(QJsonObject{{"id", 700000 + i * 5 + k},
                                    {"orgfilename", QStringLiteral("IMG_%1.jpg").arg(4000 + i * 5 + k)},
                                    {"filepath", QStringLiteral("__BASE_URL__ccpic%1.svg").arg(1 + (i + k) % 9)},
                                    {"srvfilename", QStringLiteral("%1.jpg").arg(900000 + i * 5 + k)}});
    for (int k = 0; k < i % 6; ++k) {
        // The offsets 3, 8, 13, 18 and 23 keep a post from being liked by its author or twice by
        // one member. Post 5, by member 35, has likers 38, 3, 8, 13 and 18.
        const int m = (author + 3 + k * 5) % 40;
        likes.append(QJsonObject{{"blogsid", 100000 + i},
                                 {"id", 800000 + i * 6 + k},
                                 {"groupmemberid", QStringLiteral("M%1").arg(1000 + m)},
                                 {"groupmembername", feedMember(m)},
                                 {"praisedate", date},
                                 {"userid", 1000 + m}});
    }
    for (int k = 0; k < i % 4; ++k) {
        // Offsets 1, 12 and 23 do the same for comments: post 3, by member 21, gets them from 22,
        // 33 and 4, with texts of 43, 10 and 17 characters.
        const int m = (author + 1 + k * 11) % 40;
        comments.append(QJsonObject{{"id", 900000 + i * 4 + k},
                                    {"adddate", date},
                                    {"addgroupmemberid", QStringLiteral("M%1").arg(1000 + m)},
                                    {"addgroupmembername", feedMember(m)},
                                    {"adduheadurl", QStringLiteral("__BASE_URL__cchead%1.svg").arg(1 + m % 4)},
                                    {"adduname", QStringLiteral("u%1").arg(1000 + m)},
                                    {"adduserid", 1000 + m},
                                    {"contents", kFeedSentence.left(4 + (i * 13 + k * 7) % 40)}});
    }
    const QString className = QStringLiteral("%1班").arg(1 + i % 3);
    // The counts are read from the finished arrays, so this must follow the loops. The flat class
    // fields and classinfo must name the same class, though the id is a number in one and a string
    // in the other.
    return QJsonObject{
        {"blogid", 100000 + i},
        {"adddate", date},
        {"classid", 501 + i % 3},
        {"classname", className},
        {"gradeid", "G1"},
        {"gradename", "一年级"},
        {"groupmembername", feedMember(author)},
        {"groupmemberid", QStringLiteral("M%1").arg(1000 + author)},
        {"schoolid", "301"},
        {"schoolname", "实验小学"},
        {"classinfo", QJsonArray{QJsonObject{{"id", QString::number(501 + i % 3)},
                                             {"name", className},
                                             {"gradeid", "G1"},
                                             {"gradename", "一年级"},
                                             {"schoolid", "301"},
                                             {"schoolname", "实验小学"}}}},
        {"clearcontents", ""},
        {"commentcount", comments.size()},
        {"commentlist", comments},
        {"contents", QStringLiteral("第%1条：").arg(i) + kFeedSentence.left(30 + (i * 17) % 60)},
        {"isexistpraise", "0"},
        {"ismanager", "0"},
        {"isopr", "0"},
        {"piclist", pictures},
        {"praisenum", likes.size()},
        {"prisecount", likes.size()},
        {"praiselist", likes},
        {"spaceimage", "__BASE_URL__cccover.svg"},
        {"uheadurl", QStringLiteral("__BASE_URL__cchead%1.svg").arg(1 + author % 4)},
        {"uname", QStringLiteral("u%1").arg(1000 + author)},
        {"userid", 1000 + author},
        {"viewcount", 10 + i % 90},
        {"isexistfavourate", "0"},
        {"favcount", i % 3}};
}

//! A feed reply of `count` such posts.
inline QJsonObject longFeed(int count)
{
    QJsonArray posts;
    for (int i = 0; i < count; ++i)
        posts.append(ordinaryPost(i));
    // A count of zero or less still gives a complete reply, with an empty bloglist.
    return QJsonObject{{"code", "0"}, {"msg", ""}, {"bloglist", posts}};
}

} // namespace classcircletest
