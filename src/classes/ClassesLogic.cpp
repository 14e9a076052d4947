/*
 * Holds the data rules behind the class and child screens as plain functions: judging and logging
 * server replies, grouping schools, classes and students, and trimming or generating texts. The
 * grouping functions read reply lists as variants, copy the entries into new lists and leave their
 * input untouched. School and student grouping both rest on the pinyin converter but treat a name
 * without a capital initial differently: a school goes under "#", a student under "A". No function
 * keeps state of its own between calls except firstLetterOfString, which shares one
 * transliterator.
 */
#include "classes/ClassesLogic.h"

#include "foundation/ChineseToPinyin.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "serverclient/ReplyRule.h"
#include "serverclient/http/ReplyLog.h"

#include <QRandomGenerator>
#include <QTextBoundaryFinder>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace classes {

bool succeeded(const QVariantMap& reply) { return serverclient::replySucceeded(QVariant(reply)); }

QString messageOf(const QVariantMap& reply) { return reply.value(QStringLiteral("msg")).toString(); }

// Walks nested maps and lists by recursion and changes copies, so the caller's reply keeps its
// real values. A "classpwd" entry is masked whatever its type; a value that is neither map nor
// list comes back unchanged.
QVariant redactClassPasswords(const QVariant& value)
{
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            *it = it.key() == QLatin1String("classpwd") ? QVariant(QStringLiteral("***")) : redactClassPasswords(*it);
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& item : list)
            item = redactClassPasswords(item);
        return list;
    }
    return value;
}

void logResult(const QVariantMap& reply)
{
#ifdef NDEBUG
    // Only the two listed keys are copied, so a field added to the replies later stays out of this
    // log. A key the reply lacks is left out rather than logged as empty.
    QVariantMap brief;
    for (const char* key : {"code", "msg"})
        if (reply.contains(QLatin1String(key)))
            brief.insert(QLatin1String(key), reply.value(QLatin1String(key)));
    platform::log(platform::stringWithFormat(QStringLiteral("result is %@"), {QVariant(brief)}));
#else
    serverclient::logReply(QStringLiteral("result is %@"), serverclient::replyText(redactClassPasswords(reply)));
#endif
}

bool isContainsEmoji(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        // toNextBoundary returns -1 when no boundary is left; taking the rest of the text then
        // keeps start moving forward, so the loop ends.
        if (end <= start)
            end = text.size();
        const QStringView seq = QStringView(text).mid(start, end - start);
        start = end;
        const char16_t u = seq.at(0).unicode();
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (seq.size() > 1) {
                // Joins the surrogate pair into one code point: 0xD83D 0xDE00 gives 0x3D * 0x400 +
                // 0x200 + 0x10000 = 0x1F600, which lies inside the range tested below.
                const char32_t cp = (char32_t(u) - 0xD800) * 0x400 + (seq.at(1).unicode() - 0xDC00) + 0x10000;
                if (cp >= 0x1D000 && cp <= 0x1F77F)
                    return true;
            }
        } else if (seq.size() > 1) {
            // In this branch the second unit alone decides: "1" directly followed by U+20E3
            // counts, a letter with a combining accent does not.
            if (seq.at(1).unicode() == 0x20E3)
                return true;
        } else if ((u >= 0x2100 && u <= 0x27FF && u != 0x263B) || (u >= 0x2B05 && u <= 0x2B07)
                   || (u >= 0x2934 && u <= 0x2935) || (u >= 0x3297 && u <= 0x3299) || u == 0x00A9
                   || u == 0x00AE || u == 0x303D || u == 0x3030 || u == 0x2B55 || u == 0x2B1C || u == 0x2B1B
                   || u == 0x2B50 || u == 0x231A) {
            return true;
        }
    }
    return false;
}

// The two fixed characters are tested first, so they win over whatever the converter returns. The
// result is never empty, which groupSchoolsByInitial relies on when it reads the first character.
QString schoolInitial(const QString& name)
{
    if (name.startsWith(QStringLiteral("二")))
        return QStringLiteral("E");
    if (name.startsWith(QStringLiteral("敔")))
        return QStringLiteral("Y");
    const QString pinyin = ChineseToPinyin::pinyinFromChineseString(name);
    if (!pinyin.isEmpty() && pinyin.at(0) >= u'A' && pinyin.at(0) <= u'Z')
        return QString(pinyin.at(0));
    return QStringLiteral("#");
}

QList<LetterGroup> groupSchoolsByInitial(const QVariantList& schoollist)
{
    QVariantList buckets[27];
    for (const QVariant& school : schoollist) {
        const QString letter = schoolInitial(school.toMap().value(QStringLiteral("name")).toString());
        // Slots 0 to 25 stand for A to Z and slot 26 for "#": "C" gives 67 - 65 = 2.
        const int index = letter == QLatin1String("#") ? 26 : letter.at(0).unicode() - u'A';
        buckets[index].append(school);
    }
    QList<LetterGroup> groups;
    for (int i = 0; i < 27; ++i)
        if (!buckets[i].isEmpty())
            groups.append({i == 26 ? QStringLiteral("#") : QString(QChar(u'A' + i)), buckets[i]});
    return groups;
}

QList<QVariantList> parseClasses(const QVariantList& classlist)
{
    // grades and groups run in parallel, so a gradeid's position is also its group's position.
    // Gradeids 2, 1, 2 give two groups: the first and third entries, then the second.
    QStringList grades;
    QList<QVariantList> groups;
    for (const QVariant& entry : classlist) {
        const QString gradeid = entry.toMap().value(QStringLiteral("gradeid")).toString();
        qsizetype at = grades.indexOf(gradeid);
        if (at < 0) {
            grades.append(gradeid);
            groups.append(QVariantList());
            at = grades.size() - 1;
        }
        groups[at].append(entry);
    }
    return groups;
}

QVariantList groupClassesBySchool(const QVariantList& classes)
{
    QVariantList groups;
    for (const QVariant& entry : classes) {
        const QVariantMap map = entry.toMap();
        const QString school = map.value(QStringLiteral("schoolname")).toString();
        qsizetype found = -1;
        for (qsizetype i = 0; i < groups.size(); ++i)
            if (groups.at(i).toMap().value(QStringLiteral("name")).toString() == school) {
                found = i;
                break;
            }
        // The first class of a school opens its group and needs no duplicate check.
        if (found < 0) {
            groups.append(QVariantMap{{QStringLiteral("name"), school}, {QStringLiteral("array"), QVariantList{entry}}});
            continue;
        }
        QVariantMap group = groups.at(found).toMap();
        QVariantList array = group.value(QStringLiteral("array")).toList();
        const QString classid = map.value(QStringLiteral("classid")).toString();
        bool duplicate = false;
        for (const QVariant& known : array)
            duplicate = duplicate || known.toMap().value(QStringLiteral("classid")).toString() == classid;
        if (duplicate)
            continue;
        // array and group are copies taken out of the variants, so the longer array must go back
        // into the map and the map back into the list, or the entry would be lost.
        array.append(entry);
        group.insert(QStringLiteral("array"), array);
        groups[found] = group;
    }
    return groups;
}

QVariantList sectionStudents(const QVariantList& students)
{
    QVariantList sections[26];
    for (const QVariant& student : students) {
        const QString name = student.toMap().value(QStringLiteral("name")).toString();
        const QString pinyin = ChineseToPinyin::pinyinFromChineseString(name);
        const char16_t first = pinyin.isEmpty() ? 0 : pinyin.at(0).unicode();
        // "C" gives 67 - 65 = 2. An empty pinyin gives -65 and a lowercase "a" gives 32; both fall
        // outside 0 to 25 and are filed in section 0 below.
        const int index = int(first) - 65;
        platform::log(QStringLiteral("name:%1, %2, %3")
                          .arg(platform::describe(name), first ? QString(QChar(first)) : QString(), QString::number(index)));
        sections[index >= 0 && index < 26 ? index : 0].append(student);
    }
    QVariantList out;
    for (int i = 0; i < 26; ++i)
        if (!sections[i].isEmpty())
            out.append(QVariantMap{{QStringLiteral("letter"), QString(QChar(u'A' + i))},
                                   {QStringLiteral("array"), sections[i]}});
    return out;
}

QString firstLetterOfString(const QString& text)
{
    if (text.isEmpty())
        return text;
    static std::once_flag once;
    static std::unique_ptr<icu::Transliterator> transliterator;
    static std::mutex lock;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        transliterator.reset(icu::Transliterator::createInstance(
            "Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        // After a failed creation the pointer stays empty and is not tried again; later calls then
        // return the first UTF-16 unit of the untransliterated text.
        if (U_FAILURE(status))
            transliterator.reset();
    });
    icu::UnicodeString s(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    if (transliterator) {
        // All callers share one transliterator, so the lock lets only one thread work with it at a
        // time.
        std::lock_guard<std::mutex> guard(lock);
        transliterator->transliterate(s);
    }
    if (s.length() == 0)
        return QStringLiteral("#");
    return QString(QChar(char16_t(s.charAt(0))));
}

QString newClassPassword()
{
    QString pwd;
    // The digits are drawn one by one and kept as text, so leading zeros survive, as in "004217".
    for (int i = 0; i < 6; ++i)
        pwd += QChar(u'0' + char16_t(QRandomGenerator::system()->generate() % 10));
    return pwd;
}

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text.at(from)))
        ++from;
    // The bound to > from stops a text of blanks only from being walked past its start; it yields
    // an empty text.
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

} // namespace classes
