#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

//! The list rules of the classes and children screens, apart from the screens.
namespace classes {

//! Whether a class or child request succeeded (code 0 as number or text).
bool succeeded(const QVariantMap& reply);
//! The reply's "msg" as a text.
QString messageOf(const QVariantMap& reply);
//! Logs "result is %@": the whole reply in debug builds, only its code and
//! message otherwise; every "classpwd" value is replaced by "***" in both.
void logResult(const QVariantMap& reply);
//! The reply with every "classpwd" value, at any depth, replaced by "***".
QVariant redactClassPasswords(const QVariant& value);

//! The screens' own emoji test (composed character sequences, UTF-16 units).
bool isContainsEmoji(const QString& text);

//! The school list filed by initial: one group per letter that has schools,
//! "A" to "Z", then "#" for names whose pinyin starts with no letter.
struct LetterGroup {
    QString letter;
    QVariantList schools;
};
QList<LetterGroup> groupSchoolsByInitial(const QVariantList& schoollist);
//! The bucket letter of one school name ("二" E, "敔" Y, else the pinyin's initial, else "#").
QString schoolInitial(const QString& name);

//! Classes grouped by "gradeid", grades in order of first appearance.
QList<QVariantList> parseClasses(const QVariantList& classlist);

//! Class entries grouped by school: {"name", "array"} per school, in arrival
//! order; a class whose "classid" is already in its school's group is dropped.
QVariantList groupClassesBySchool(const QVariantList& classes);

//! Students in sections {"letter", "array"} by the initial of their pinyin;
//! a name whose pinyin starts with no capital letter goes under "A".
//! Only non-empty sections, A to Z; reply order within a section.
QVariantList sectionStudents(const QVariantList& students);

//! The first Latin letter of a transliterated text; "" stays "", "#" when
//! the transliteration is empty.
QString firstLetterOfString(const QString& text);

//! Six decimal digits from the platform's cryptographic random source.
QString newClassPassword();

//! Texts trimmed of spaces and tabs at both ends (not of line breaks).
QString trimSpacesAndTabs(const QString& text);

} // namespace classes
