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

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
    QStringList titles_;
};
