#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace home {

//! The timetable records are filled field by field from the reply key of the
//! same name: every field is required (a missing or null key gives no
//! record), numbers are taken as their decimal text, other keys are ignored.

//! One lesson of a class's week.
struct HCClassTimeTableModel {
    QString classid;
    QString coursename;
    QString endtime;
    QString id;
    QString starttime;
    QString timehead;
    QString weekday;
    static std::optional<HCClassTimeTableModel> fromDict(const QVariant& json);
};

//! One lesson-time slot of a class's day.
struct HCCourseTimeModel {
    QString endtime;
    QString id;
    QString starttime;
    QString timename;
    QString classid;
    static std::optional<HCCourseTimeModel> fromDict(const QVariant& json);
};

//! One course a grade offers.
struct HCGradeCourseModel {
    QString id;
    QString name;
    static std::optional<HCGradeCourseModel> fromDict(const QVariant& json);
};

//! The records of the array under `key` of a reply, in order; records that
//! give no model are skipped, a missing array gives none.
template <class M>
QList<M> modelsFrom(const QVariant& reply, const QString& key)
{
    QList<M> out;
    const QVariant list = reply.toMap().value(key);
    if (list.typeId() != QMetaType::QVariantList)
        return out;
    for (const QVariant& record : list.toList())
        if (std::optional<M> m = M::fromDict(record))
            out << *m;
    return out;
}

//! The ten row titles, "第一节课" to "第十节课".
const QStringList& lessonTitles();
//! The five weekday names, "星期一" to "星期五".
const QStringList& weekdayNames();

} // namespace home
