/*
 * Turns server reply records into typed timetable models and supplies the fixed row and weekday
 * names they are matched against. Each fromDict first checks that the value is a map, then copies
 * the fields through one shared reader, and gives nothing as soon as a field can't be read. The
 * name lists are also lookup keys, so their spelling and order must agree with what the server
 * sends.
 */
#include "home/TimeTableModels.h"

#include <QStringList>
#include <QVariantMap>

namespace home {

namespace {
//! The text of a required field; none when missing, null or of another kind.
bool field(const QVariantMap& map, const char* key, QString& out)
{
    // On failure out is left untouched, so callers have to look at the result. An empty string
    // counts as present.
    const auto it = map.constFind(QString::fromLatin1(key));
    if (it == map.constEnd())
        return false;
    const QVariant& v = *it;
    switch (v.typeId()) {
    case QMetaType::QString:
        out = v.toString();
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out = QString::number(v.toLongLong());
        return true;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A whole number loses its fraction part, so an id sent as 3.0 reads "3", the same as an
        // integer 3, while 2.5 stays "2.5".
        out = (d == double(qint64(d))) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
        return true;
    }
    case QMetaType::Bool:
        out = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    default:
        return false; // null, lists, objects
    }
}

bool isMap(const QVariant& json) { return json.typeId() == QMetaType::QVariantMap; }
} // namespace

std::optional<HCClassTimeTableModel> HCClassTimeTableModel::fromDict(const QVariant& json)
{
    if (!isMap(json))
        return std::nullopt;
    const QVariantMap m = json.toMap();
    HCClassTimeTableModel r;
    // The checks stop at the first field that fails, and the half-filled record is dropped with
    // it.
    if (!field(m, "classid", r.classid) || !field(m, "coursename", r.coursename) || !field(m, "endtime", r.endtime) ||
        !field(m, "id", r.id) || !field(m, "starttime", r.starttime) || !field(m, "timehead", r.timehead) ||
        !field(m, "weekday", r.weekday))
        return std::nullopt;
    return r;
}

std::optional<HCCourseTimeModel> HCCourseTimeModel::fromDict(const QVariant& json)
{
    if (!isMap(json))
        return std::nullopt;
    const QVariantMap m = json.toMap();
    HCCourseTimeModel r;
    if (!field(m, "endtime", r.endtime) || !field(m, "id", r.id) || !field(m, "starttime", r.starttime) ||
        !field(m, "timename", r.timename) || !field(m, "classid", r.classid))
        return std::nullopt;
    return r;
}

std::optional<HCGradeCourseModel> HCGradeCourseModel::fromDict(const QVariant& json)
{
    if (!isMap(json))
        return std::nullopt;
    const QVariantMap m = json.toMap();
    HCGradeCourseModel r;
    if (!field(m, "id", r.id) || !field(m, "name", r.name))
        return std::nullopt;
    return r;
}

// The index is the grid row, and the text is compared with a lesson's timehead, so a changed title
// would leave its row empty.
const QStringList& lessonTitles()
{
    static const QStringList titles{
        QStringLiteral("第一节课"), QStringLiteral("第二节课"), QStringLiteral("第三节课"), QStringLiteral("第四节课"),
        QStringLiteral("第五节课"), QStringLiteral("第六节课"), QStringLiteral("第七节课"), QStringLiteral("第八节课"),
        QStringLiteral("第九节课"), QStringLiteral("第十节课")};
    return titles;
}

// The index is the grid column and also the tag of its cells. The same text groups the lessons by
// day and is sent when a lesson is saved.
const QStringList& weekdayNames()
{
    static const QStringList names{QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
                                   QStringLiteral("星期四"), QStringLiteral("星期五")};
    return names;
}

} // namespace home
