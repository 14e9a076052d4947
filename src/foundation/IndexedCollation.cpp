#include "foundation/IndexedCollation.h"

#include "foundation/ChineseToPinyin.h"

#include <QLocale>

#include <unicode/alphaindex.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <vector>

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
            sections.push_back(-1);
        }
    }
    Q_UNUSED(count);
    hashSection = int(letters.size());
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
    const int hash = int(titles_.size()) - 1;
    if (!impl_->index || text.isEmpty())
        return hash;
    QString key = text;
    if (isHan(text.at(0))) {
        const QString pinyin = ChineseToPinyin::pinyinFromChineseString(text);
        if (!pinyin.isEmpty())
            key = pinyin;
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t bucket = impl_->index->getBucketIndex(toIcu(key), status);
    if (U_FAILURE(status) || bucket < 0 || bucket >= int32_t(impl_->sectionOfBucket.size()))
        return hash;
    return impl_->sectionOfBucket[size_t(bucket)];
}
