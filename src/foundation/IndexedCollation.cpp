/*
 * Files texts under index letters by way of ICU's alphabetic index. The constructor builds the
 * index and a table from ICU bucket to section; a lookup then goes from text to key, bucket and
 * section. A text that starts with a Han character uses its pinyin as the key when there is one,
 * and what finds no letter ends in the last section, "#".
 */
#include "foundation/IndexedCollation.h"

#include "foundation/ChineseToPinyin.h"

#include <QHash>
#include <QLocale>

#include <unicode/alphaindex.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

// Shared by copies of a collation. After an ICU failure `index` is null and the table empty, so
// lookups must test `index` first.
struct IndexedCollation::Impl {
    std::unique_ptr<icu::AlphabeticIndex> index;
    //! Section of each ICU bucket.
    std::vector<int> sectionOfBucket;
};

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

bool isHan(QChar c)
{
    // Only one UTF-16 unit is tested, so a Han character written as a surrogate pair does not
    // count and is filed by the text itself.
    const char16_t u = c.unicode();
    return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

} // namespace

IndexedCollation IndexedCollation::currentCollation() { return IndexedCollation(QLocale().name()); }

IndexedCollation::IndexedCollation(const QString& localeId) : impl_(std::make_shared<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(localeId.toLatin1().constData());
    impl_->index = std::make_unique<icu::AlphabeticIndex>(locale, status);
    // Latin letters always, so that pinyin initials have their sections.
    impl_->index->addLabels(icu::Locale::getEnglish(), status);
    // Without an index "#" is the only title, and sectionForString answers 0 for every text.
    if (U_FAILURE(status)) {
        impl_->index.reset();
        titles_ << QStringLiteral("#");
        return;
    }
    const int32_t count = impl_->index->getBucketCount(status);
    impl_->index->resetBucketIterator(status);
    int hashSection = -1;
    QStringList letters;
    std::vector<int> sections;
    std::vector<bool> isHash;
    while (impl_->index->nextBucket(status)) {
        const bool normal = impl_->index->getBucketLabelType() == U_ALPHAINDEX_NORMAL;
        const icu::UnicodeString& label = impl_->index->getBucketLabel();
        if (normal) {
            letters << QString(reinterpret_cast<const QChar*>(label.getBuffer()), label.length());
            sections.push_back(int(letters.size()) - 1);
        } else {
            // Buckets before, between and after the alphabets have no letter. They get -1 for now,
            // as the number of "#" is known only once the letters are counted.
            sections.push_back(-1);
        }
    }
    Q_UNUSED(count);
    hashSection = int(letters.size());
    // With A to Z and a bucket at either end, -1, 0..25, -1 becomes 26, 0..25, 26.
    for (int& s : sections)
        if (s < 0)
            s = hashSection;
    impl_->sectionOfBucket = std::move(sections);
    titles_ = letters;
    titles_ << QStringLiteral("#");
}

IndexedCollation::IndexedCollation(const IndexedCollation&) = default;
IndexedCollation& IndexedCollation::operator=(const IndexedCollation&) = default;
IndexedCollation::~IndexedCollation() = default;

int IndexedCollation::sectionForString(const QString& text) const
{
    if (!text.isEmpty() && isHan(text.at(0)))
        return sectionForString(text, ChineseToPinyin::pinyinFromChineseString(text));
    return sectionForString(text, QString());
}

int IndexedCollation::sectionForString(const QString& text, const QString& pinyin) const
{
    const int hash = int(titles_.size()) - 1;
    if (!impl_->index || text.isEmpty())
        return hash;
    // Both choices are existing strings, so the reference copies nothing.
    const QString& key = isHan(text.at(0)) && !pinyin.isEmpty() ? pinyin : text;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t bucket = impl_->index->getBucketIndex(toIcu(key), status);
    if (U_FAILURE(status) || bucket < 0 || bucket >= int32_t(impl_->sectionOfBucket.size()))
        return hash;
    return impl_->sectionOfBucket[size_t(bucket)];
}

QList<QList<qsizetype>> IndexedCollation::sortedSections(const QStringList& texts) const
{
    struct Row {
        QString pinyin;
        qsizetype index;
    };
    std::vector<Row> rows;
    rows.reserve(size_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i)
        rows.push_back({ChineseToPinyin::pinyinFromChineseString(texts.at(i)), i});
    // Sorting once before the rows are dealt out leaves each section in order, since rows are
    // appended in sorted sequence.
    std::stable_sort(rows.begin(), rows.end(), [&texts](const Row& a, const Row& b) {
        const int byKey = QString::compare(a.pinyin, b.pinyin);
        return byKey != 0 ? byKey < 0 : QString::compare(texts.at(a.index), texts.at(b.index)) < 0;
    });
    QList<QList<qsizetype>> sections(titles_.size());
    // Names repeat their keys (a directory holds many 张伟): look each key up once.
    QHash<QString, int> sectionOfKey;
    for (const Row& row : rows) {
        const QString& text = texts.at(row.index);
        // Must stay the same choice as in sectionForString: the section is remembered under this
        // key, and another rule here could hand a text the section of a different one.
        const QString& key = !text.isEmpty() && isHan(text.at(0)) && !row.pinyin.isEmpty() ? row.pinyin : text;
        auto it = sectionOfKey.constFind(key);
        if (it == sectionOfKey.constEnd())
            it = sectionOfKey.insert(key, sectionForString(text, row.pinyin));
        sections[*it].append(row.index);
    }
    return sections;
}
