/*
 * Turns dates into text and back through ICU, using a pattern, locale and zone held by the object.
 * Each conversion builds its own ICU format from these three, so no ICU object is shared between
 * calls, and a format that cannot be built gives an empty result. Apart from that, the file
 * answers whether a locale writes hours on a 12-hour clock; those answers are kept in one table
 * per process, guarded by a mutex.
 */
#include "foundation/DateFormatter.h"

#include <QHash>
#include <QLocale>
#include <QMutex>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

// Both libraries store UTF-16, so the units are copied without conversion.
icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    // The ICU buffer need not end in a zero, so the length must be passed. QString copies the
    // units and does not depend on the ICU text afterwards.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale localeFor(const QString& id)
{
    const QString name = id.isEmpty() ? DateFormatter::currentLocaleId() : id;
    return icu::Locale(name.toLatin1().constData());
}

std::unique_ptr<icu::SimpleDateFormat> makeFormat(const QString& pattern, const QString& locale, const QString& zone)
{
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), localeFor(locale), status);
    // U_FAILURE is true for errors only; a mere warning, such as ICU falling back to default
    // locale data, still gives a usable format.
    if (U_FAILURE(status))
        return nullptr;
    // Without a zone the format keeps ICU's default one. adoptTimeZone takes ownership of the new
    // zone, so it must not be deleted here. ICU answers an unknown id with a zone that behaves
    // like GMT, not with null.
    if (!zone.isEmpty())
        format->adoptTimeZone(icu::TimeZone::createTimeZone(toIcu(zone)));
    return format;
}

} // namespace

DateFormatter DateFormatter::dateFormatter() { return DateFormatter(); }
DateFormatter DateFormatter::dateFormatterWithFormat(const QString& pattern) { return DateFormatter(pattern); }
DateFormatter DateFormatter::defaultDateFormatter() { return DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

DateFormatter::DateFormatter() = default;
DateFormatter::DateFormatter(const QString& pattern) : pattern_(pattern) {}
DateFormatter::DateFormatter(const DateFormatter& other) = default;
DateFormatter& DateFormatter::operator=(const DateFormatter& other) = default;
DateFormatter::~DateFormatter() = default;

QString DateFormatter::stringFromDate(const QDateTime& date) const
{
    if (!date.isValid() || pattern_.isEmpty())
        return QString(QLatin1String(""));
    const auto format = makeFormat(pattern_, locale_, zone_);
    if (!format)
        return QString(QLatin1String(""));
    icu::UnicodeString out;
    // UDate also counts milliseconds since the epoch, so no scaling is needed.
    format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

QDateTime DateFormatter::dateFromString(const QString& text) const
{
    if (text.isEmpty() || pattern_.isEmpty())
        return {};
    const auto format = makeFormat(pattern_, locale_, zone_);
    if (!format)
        return {};
    // Lenient parsing would roll month 13 over into the next year; strict parsing reports an
    // error.
    format->setLenient(false);
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition pos(0);
    const UDate when = format->parse(input, pos);
    // The whole text must be used up: with "yyyy-MM-dd", a ten-character date followed by "x"
    // stops at index 10 of 11 and gives an invalid date.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != input.length())
        return {};
    // The result is expressed in local time even when zone_ names another zone; the instant is the
    // same.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(when));
}

QString DateFormatter::currentLocaleId()
{
    return QLocale().name();
}

bool DateFormatter::localeUses12HourClock(const QString& localeId)
{
    // A pattern generator loads the locale's whole pattern data: ask it once
    // per locale (chat rows ask for every time row, off the UI thread too).
    static QMutex mutex;
    static QHash<QString, bool> known;
    // The empty id is resolved before the lookup, so a later change of the default locale finds
    // its own entry and not the old answer.
    const QString id = localeId.isEmpty() ? currentLocaleId() : localeId;
    {
        const QMutexLocker lock(&mutex);
        if (const auto it = known.constFind(id); it != known.constEnd())
            return *it;
    }
    // The lock is not held while ICU loads its data, so other threads can read meanwhile. Two
    // threads may ask for the same new locale at once; both insert the same answer.
    const bool uses12 = askUses12HourClock(id);
    const QMutexLocker lock(&mutex);
    known.insert(id, uses12);
    return uses12;
}

bool DateFormatter::askUses12HourClock(const QString& localeId)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(localeFor(localeId), status));
    if (U_FAILURE(status))
        return false;
    // "j" asks for the locale's preferred hour format. An "h a" pattern contains the day-period
    // letter "a" and gives true; "HH" does not. A failure counts as a 24-hour clock.
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
    if (U_FAILURE(status))
        return false;
    return pattern.indexOf(u'a') >= 0;
}
