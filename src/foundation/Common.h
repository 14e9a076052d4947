#pragma once

#include "platform/ui/core/Geometry.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/Label.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QUrl>

#include <functional>

//! Stateless utilities: the network test, text measuring and counting, colour
//! from hex, a confirmed phone call, image sizing, a salted MD5, date texts,
//! a device id, the cache folder, the app store page and update check, and
//! input validators.
class Common {
public:
    //! 0 when the network cannot be reached, 1 when it can (logged as "%d").
    static int isHasNetWork();
    //! Trimmed, case-free "#RRGGBB" or "RRGGBB"; white when not usable.
    static QColor colorWithHexString(const QString& text);
    //! Height / width the text takes in the font within the size; always wraps between characters.
    static double heightForString(const QString& text, const QFont& font, const ui::Size& constrainedSize,
                                  ui::LineBreakMode lineBreakMode);
    static double widthForString(const QString& text, const QFont& font, const ui::Size& constrainedSize,
                                 ui::LineBreakMode lineBreakMode);
    //! Asks, then calls the number (a "tel:" address of the percent-escaped number).
    static void makePhoneCall(const QString& number);
    static ui::Size AspectSizeFromImage(const ui::Image& image, const ui::Size& constrain);
    //! A new image of exactly `size`, the image stretched over it (scale 1).
    static ui::Image scaleToSize(const ui::Image& image, const ui::Size& size);
    //! 32 lower-case hex digits of MD5(prefix + text + suffix); the salt is a
    //! setting (see kSaltPrefixKey), with the built-in salt as its default.
    static QString MD5FromString(const QString& text);
    //! "yyyy-MM-dd HH:mm:ss" / "yyyy-MM-dd" in the system time zone.
    static QString getDateString(const QDateTime& date);
    static QString transDateString(const QDateTime& date);
    //! "ios-" and the 12 upper-case hex digits of the hardware address of "en0"; null when none.
    static QString macaddress();
    //! Counts CJK ideographs, CJK punctuation and full-width forms as 2, the rest as 1.
    static int lengthOfText(const QString& text);
    //! Library/Caches[/folder] of the app home, created when missing (parents not); null on failure.
    static QString getCachePathWithFolor(const QString& folder);
    static void jumpToAppStoreAndMarkApp();
    //! Asks the store for the newest version in the background; alerts on the main queue.
    static void checkUpdateVersion(bool tellWhenCurrent);
    //! Decides from a store lookup reply (the part of checkUpdateVersion after the request).
    static void handleUpdateReply(const QByteArray& body, bool tellWhenCurrent);
    static bool isMobileNumber(const QString& text);
    static bool isValidateEmail(const QString& text);
    static bool isValidatePassword(const QString& text);
    static bool isValidateUsername(const QString& text);

    // Settings (platform::ServiceSettings keys) --------------------------------
    static constexpr const char* kSaltPrefixKey = "common.md5SaltPrefix";
    static constexpr const char* kSaltSuffixKey = "common.md5SaltSuffix";
    static constexpr const char* kAppStoreIdKey = "common.appStoreId";
    static constexpr const char* kStoreLookupIdKey = "common.storeLookupId";
    static constexpr const char* kStoreLookupUrlKey = "common.storeLookupUrl";

    // Platform hooks (the phone's URL opening; tests replace them) --------------
    using UrlPredicate = std::function<bool(const QUrl&)>;
    static void setCanOpenURL(UrlPredicate canOpen);
    static void setOpenURL(UrlPredicate open);
    static bool canOpenURL(const QUrl& url);
    static bool openURL(const QUrl& url);
    //! The network interface name macaddress() reads (tests).
    static void setHardwareInterfaceName(const QString& name);
};
