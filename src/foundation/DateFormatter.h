#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

//! A date formatter with Unicode (ICU) date patterns ("yyyy-MM-dd HH:mm:ss",
//! "ah:mm", "EEEE"...), in the current locale and the default time zone unless
//! set otherwise. Each formatter is its own: changing one changes no other.
class DateFormatter {
public:
    //! A formatter with the defaults (no pattern: formats as the empty text).
    static DateFormatter dateFormatter();
    static DateFormatter dateFormatterWithFormat(const QString& pattern);
    //! "yyyy-MM-dd HH:mm:ss".
    static DateFormatter defaultDateFormatter();

    DateFormatter();
    explicit DateFormatter(const QString& pattern);
    DateFormatter(const DateFormatter& other);
    DateFormatter& operator=(const DateFormatter& other);
    ~DateFormatter();

    QString dateFormat() const { return pattern_; }
    void setDateFormat(const QString& pattern) { pattern_ = pattern; }
    //! ICU locale id ("zh_CN", "en_US"); empty: the current locale.
    void setLocale(const QString& localeId) { locale_ = localeId; }
    //! Olson time-zone id ("Asia/Shanghai"); empty: the default zone.
    void setTimeZone(const QString& zoneId) { zone_ = zoneId; }

    QString stringFromDate(const QDateTime& date) const;
    //! Strict parse of the whole text; an invalid QDateTime when it does not parse.
    QDateTime dateFromString(const QString& text) const;

    //! The ICU locale id of the current locale (the app's default QLocale).
    static QString currentLocaleId();
    //! Whether the locale's preferred time pattern (skeleton "j") has an am/pm marker.
    static bool localeUses12HourClock(const QString& localeId = QString());

private:
    static bool askUses12HourClock(const QString& localeId);

    QString pattern_;
    QString locale_;
    QString zone_;
};
