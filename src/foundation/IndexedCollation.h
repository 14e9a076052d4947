#pragma once

#include <QString>
#include <QStringList>

#include <memory>

//! The localized indexed collation of the current locale: one section per
//! index title (letters, then "#"). Chinese names are filed by the initial of
//! their pinyin, whatever the locale.
class IndexedCollation {
public:
    //! The collation of the current locale (the app's default QLocale).
    static IndexedCollation currentCollation();
    explicit IndexedCollation(const QString& localeId);
    IndexedCollation(const IndexedCollation&);
    IndexedCollation& operator=(const IndexedCollation&);
    ~IndexedCollation();

    QStringList sectionTitles() const { return titles_; }
    //! The section of a text; the "#" section for what no letter takes.
    int sectionForString(const QString& text) const;
    //! The same for a text whose pinyin (ChineseToPinyin) the caller already
    //! has, so that a Chinese name is not converted a second time.
    int sectionForString(const QString& text, const QString& pinyin) const;

    //! Files `texts` into the sections and orders each section by pinyin,
    //! then by the text itself (both compared by UTF-16 units; equal texts
    //! keep their order). Each text is converted once. The result has one
    //! list per section title, holding indices into `texts`.
    QList<QList<qsizetype>> sortedSections(const QStringList& texts) const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    QStringList titles_;
};
