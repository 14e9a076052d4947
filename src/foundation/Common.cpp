/*
 * Gives the app small answers about the device, texts, images and the store, and puts steps the
 * user must agree to behind an alert. Calls and store pages leave through openURL, which hands the
 * address to an installed hook or else to the desktop. Salts, store ids and the lookup address are
 * read from the service settings at each use, with built-in defaults behind them. An update check
 * runs from checkUpdateVersion through the asynchronous reply to handleUpdateReply and, once the
 * user agrees, on to jumpToAppStoreAndMarkApp. The two hooks and the interface name persist
 * between calls until the reset registered at the end restores them.
 */
#include "foundation/Common.h"

#include "foundation/NSStringExtensions.h"
#include "platform/core/AppHome.h"
#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/Reachability.h"
#include "platform/core/ResetRegistry.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/overlays/AlertView.h"

#include <QCryptographicHash>

#include <net/if.h>

#include <QFile>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "platform/core/Net.h"
#include <QPainter>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Both salt halves go into each MD5FromString result, so changing either default changes every
// hash made without an overriding setting.
const QString kDefaultSaltPrefix = QStringLiteral("Xq#hcL! ");
const QString kDefaultSaltSuffix = QStringLiteral(" sChOoL.hOmE");
const QString kDefaultAppStoreId = QStringLiteral("1000000000");
const QString kDefaultLookupId = QStringLiteral("1233");
const QString kDefaultLookupUrl = QStringLiteral("https://store.schoolhome.local/lookup");
const QString kStoreHost = QStringLiteral("store.schoolhome.local");
constexpr int kLookupTimeoutMs = 15000;
constexpr qint64 kLookupMaxBytes = 1024 * 1024; // a lookup answer is a few kB

// Only a null value falls back to the default; a setting stored as an empty text counts as set and
// is used as it is.
QString setting(const char* key, const QString& fallback)
{
    const QString value = platform::ServiceSettings::value(QString::fromLatin1(key));
    return value.isNull() ? fallback : value;
}

// The hook lives in a function-local static, built on first use, so it is ready even for code that
// runs during static initialisation. Returning a reference lets the setter and canOpenURL share
// the same object.
Common::UrlPredicate& canOpenHook()
{
    static Common::UrlPredicate hook;
    return hook;
}

Common::UrlPredicate& openHook()
{
    static Common::UrlPredicate hook;
    return hook;
}

QString& interfaceName()
{
    static QString name = QStringLiteral("en0");
    return name;
}

// The action is tied to the first of the other buttons only, and before the alert is shown;
// without other buttons it is dropped. Cancel gets no action here.
void showAlert(const QString& title, const QString& message, const QString& cancel, const QStringList& others = {},
               std::function<void()> otherAction = {})
{
    auto* alert = new ui::AlertView(title, message, nullptr, cancel, others);
    if (otherAction && !others.isEmpty())
        alert->setButtonAction(alert->firstOtherButtonIndex(), std::move(otherAction));
    alert->show();
}

bool matchesWhole(const QString& text, const QString& pattern,
                  QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    // The anchored form must match the text from its first to its very last character. A plain "$"
    // would also accept a line break at the end, so "abcdef\n" would pass a six-letter rule.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern), options);
    return re.match(text).hasMatch();
}

//! The number at the start of a text, as the phone's doubleValue reads it ("2.0.5" is 2.0).
double leadingDouble(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const auto m = number.match(text);
    // The match may include leading white space, hence the trim before conversion. A text that
    // starts with no number, such as "beta", gives 0.0.
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

// The instant stays the same and only its zone changes, because toString prints in the date's own
// zone. With a system zone of UTC+8, 20:00 UTC prints as 04:00 of the next day.
QDateTime inSystemZone(const QDateTime& date) { return date.toTimeZone(QTimeZone::systemTimeZone()); }

} // namespace

int Common::isHasNetWork()
{
    const int status = platform::Reachability::isReachable() ? 1 : 0;
    platform::log(platform::stringWithFormat(QStringLiteral("%d"), {status}));
    return status;
}

QColor Common::colorWithHexString(const QString& text)
{
    QString s = text.trimmed().toUpper();
    if (s.size() < 6)
        return Qt::white;
    // The length is tested again after the "#" is removed: "#12345" passes the first test with six
    // characters, is left with five and gives white.
    if (s.startsWith(u'#'))
        s = s.mid(1);
    if (s.size() != 6)
        return Qt::white;
    // Reads two hex digits as one channel, so "FF8000" gives 255, 128, 0. A pair that is not hex
    // counts as 0 and does not turn the whole colour white.
    auto pair = [&](int at) {
        bool ok = false;
        const int v = s.mid(at, 2).toInt(&ok, 16);
        return ok ? v : 0;
    };
    return QColor(pair(0), pair(2), pair(4));
}

// The mode parameter is unnamed because the caller's value has no effect; widthForString treats it
// the same way, so the two measure one and the same layout.
double Common::heightForString(const QString& text, const QFont& font, const ui::Size& constrainedSize,
                               ui::LineBreakMode)
{
    return ui::Text::sizeWithFont(text, font, constrainedSize, ui::LineBreakMode::CharWrap).height();
}

double Common::widthForString(const QString& text, const QFont& font, const ui::Size& constrainedSize,
                              ui::LineBreakMode)
{
    return ui::Text::sizeWithFont(text, font, constrainedSize, ui::LineBreakMode::CharWrap).width();
}

void Common::makePhoneCall(const QString& number)
{
    if (number.isEmpty()) {
        showAlert(QStringLiteral(""), QStringLiteral("无号码"), QStringLiteral("确定"));
        return;
    }
    // The number is escaped, so that nothing in it can change the address
    // (it stands as the address's path: "tel:" and the escaped number).
    const QUrl url = QUrl::fromEncoded("tel:" + QUrl::toPercentEncoding(number, "+"), QUrl::StrictMode);
    // Without a hook canOpenURL refuses the "tel" scheme, so the user then sees the "not
    // supported" alert and is not asked to confirm.
    if (!url.isValid() || !canOpenURL(url)) {
        showAlert(QStringLiteral(""), QStringLiteral("当前设备不支持电话功能"), QStringLiteral("确定"));
        return;
    }
    // The lambda holds its own copy of the address, since the button is pressed after this method
    // has returned.
    showAlert(platform::stringWithFormat(QStringLiteral("是否拨打电话:%@"), {number}), QString(), QStringLiteral("取消"),
              {QStringLiteral("拨打")}, [url] { openURL(url); });
}

ui::Size Common::AspectSizeFromImage(const ui::Image& image, const ui::Size& constrain)
{
    const ui::Size size = image.size();
    // A box without area is handed back unchanged, which also keeps the divisions below away from
    // zero.
    if (constrain.width() <= 0 || constrain.height() <= 0)
        return constrain;
    // The larger ratio decides, so that both sides fit. An image of 200 x 100 in a box of 100 x
    // 100 has ratios 2 and 1; r is 2 and the result is 100 x 50.
    const double r = std::max(size.width() / constrain.width(), size.height() / constrain.height());
    if (r < 1)
        return constrain;
    return ui::Size(size.width() / r, size.height() / r);
}

ui::Image Common::scaleToSize(const ui::Image& image, const ui::Size& size)
{
    // Sizes are rounded to whole pixels, 10.4 x 20.6 becoming 10 x 21. A side that rounds to 0
    // gives a null image.
    const QSize pixels(qRound(size.width()), qRound(size.height()));
    if (pixels.isEmpty())
        return ui::Image();
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory, so it must be cleared before drawing. A null source
    // therefore yields a fully transparent image of the requested size.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image.isNull())
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image.qimage());
    // Painting must end before the QImage is passed on, as the painter still works on it until
    // then.
    painter.end();
    return ui::Image(out, 1.0);
}

QString Common::MD5FromString(const QString& text)
{
    // The text is hashed as UTF-8, so a non-ASCII text gives the same digits whatever the system's
    // encoding.
    const QString salted = setting(kSaltPrefixKey, kDefaultSaltPrefix) + text + setting(kSaltSuffixKey, kDefaultSaltSuffix);
    return QString::fromLatin1(QCryptographicHash::hash(salted.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Common::getDateString(const QDateTime& date)
{
    return inSystemZone(date).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Common::transDateString(const QDateTime& date)
{
    return inSystemZone(date).toString(QStringLiteral("yyyy-MM-dd"));
}

QString Common::macaddress()
{
    // An index of 0 means the system has no interface of that name, so the address is not asked
    // for.
    if (if_nametoindex(interfaceName().toLocal8Bit().constData()) == 0) {
        platform::log(QStringLiteral("Error: if_nametoindex error/n"));
        return QString();
    }
    QString hw = platform::Reachability::hardwareAddress(interfaceName()).remove(u':').toUpper();
    // Six bytes make 12 hex digits once the colons are gone; any other length, an empty answer
    // included, counts as no address.
    if (hw.size() != 12) {
        platform::log(QStringLiteral("Error: sysctl, take 2"));
        return QString();
    }
    return QStringLiteral("ios-") + hw;
}

// Counts per UTF-16 unit: "ab中" gives 1 + 1 + 2 = 4. A character outside the basic plane is stored
// as two surrogates, each counted as 1, and so also adds 2.
int Common::lengthOfText(const QString& text)
{
    int length = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF);
        length += wide ? 2 : 1;
    }
    return length;
}

QString Common::getCachePathWithFolor(const QString& folder)
{
    QString path = platform::AppHome::root() + QStringLiteral("/Library/Caches");
    if (!folder.isEmpty())
        path += u'/' + folder;
    if (!QFileInfo::exists(path)) {
        QDir dir;
        // mkdir makes just the last level, so a missing parent ends in the null result.
        if (!dir.mkdir(path)) {
            platform::log(platform::stringWithFormat(QStringLiteral("Catch Error while create path %@"),
                                                     {QStringLiteral("cannot create folder ") + path}));
            return QString();
        }
        // Owner-only access is set just after creation; a folder that already exists keeps the
        // permissions it has.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return path;
}

void Common::jumpToAppStoreAndMarkApp()
{
    const QString id = setting(kAppStoreIdKey, kDefaultAppStoreId);
    QUrl url;
    // Systems with a major version below 7 get the review page address, later ones the app's own
    // page.
    if (leadingIntValue(platform::Device::systemVersion()) < 7) {
        url = QUrl(QStringLiteral("itms-apps://%1/WebObjects/MZStore.woa/wa/viewContentsUserReviews").arg(kStoreHost));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("type"), QStringLiteral("Purple+Software"));
        query.addQueryItem(QStringLiteral("id"), id);
        url.setQuery(query);
    } else {
        // Passing both values to one arg call fills them in a single pass, so a "%1" inside the id
        // would not be replaced again.
        url = QUrl(QStringLiteral("itms-apps://%1/app/id%2").arg(kStoreHost, id));
    }
    openURL(url);
}

void Common::checkUpdateVersion(bool tellWhenCurrent)
{
    // One manager serves every check and is kept for the life of the process, so it outlasts any
    // reply still on its way.
    static platform::net::Manager* manager = new platform::net::Manager();
    QUrl url(setting(kStoreLookupUrlKey, kDefaultLookupUrl));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("id"), setting(kStoreLookupIdKey, kDefaultLookupId));
    // setQuery replaces the whole query, so parameters already present in a configured lookup
    // address are dropped.
    url.setQuery(query);
    platform::net::Request request(url);
    request.transferTimeoutMs = kLookupTimeoutMs;
    request.maxBodyBytes = kLookupMaxBytes;
    platform::net::Reply* reply = manager->get(request);
    // A failed request is passed on as an empty body, which handleUpdateReply ignores without an
    // alert. The body is read before the reply is released, and deleteLater is used because the
    // reply is still emitting its signal here.
    QObject::connect(reply, &platform::net::Reply::finished, reply, [reply, tellWhenCurrent] {
        const QByteArray body = reply->error() == platform::net::Error::None ? reply->readAll() : QByteArray();
        reply->deleteLater();
        handleUpdateReply(body, tellWhenCurrent);
    });
}

void Common::handleUpdateReply(const QByteArray& body, bool tellWhenCurrent)
{
    if (body.isEmpty())
        return;
    // Malformed JSON gives a null document, whose object and array are empty, so it ends quietly
    // at the same test as a lookup without results.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    const QJsonArray results = doc.object().value(QStringLiteral("results")).toArray();
    if (results.isEmpty())
        return;
    const QJsonValue version = results.first().toObject().value(QStringLiteral("version"));
    const QString store = version.isString() ? version.toString() : platform::describe(version.toVariant());
    const QString local = platform::Bundle::bundleVersion();
    // The texts must be identical for the "up to date" alert. When they are and tellWhenCurrent is
    // false, the comparison below is not greater either, and nothing is shown.
    if (store == local && tellWhenCurrent) {
        showAlert(QStringLiteral("已是最新版本"), QString(), QStringLiteral("确定"));
        return;
    }
    // Compares the leading numbers: store "3.1" against local "3.0" offers the update, while an
    // older store version stays silent.
    if (leadingDouble(store) > leadingDouble(local))
        showAlert(QStringLiteral("有最新版本可更新"), QString(), QStringLiteral("取消"), {QStringLiteral("更新")},
                  [] { jumpToAppStoreAndMarkApp(); });
}

bool Common::isMobileNumber(const QString& text)
{
    // One matching pattern is enough. Each spans 11 digits; in the last, for instance, 1, then 33
    // and one digit, then seven more. Spaces, dashes or a country code make the text fail.
    static const char* const patterns[] = {
        "^1(3[0-9]|5[0-35-9]|8[025-9])\\d{8}$",
        "^1(34[0-8]|(3[5-9]|5[017-9]|8[278])\\d)\\d{7}$",
        "^1(3[0-2]|5[256]|8[56])\\d{8}$",
        "^1((33|53|8[09])[0-9]|349)\\d{7}$",
    };
    return std::any_of(std::begin(patterns), std::end(patterns),
                       [&](const char* p) { return matchesWhole(text, QString::fromLatin1(p)); });
}

bool Common::isValidateEmail(const QString& text)
{
    // The part after the last dot must be two to four ASCII letters, so a six-letter ending is
    // refused.
    return matchesWhole(text, QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"));
}

bool Common::isValidatePassword(const QString& text)
{
    // With Unicode properties on, \w takes letters and digits of any script, so Chinese characters
    // are accepted here and in isValidateUsername. The length counts characters, not bytes.
    return matchesWhole(text, QStringLiteral("^[\\w\\d_]{6,16}$"), QRegularExpression::UseUnicodePropertiesOption);
}

bool Common::isValidateUsername(const QString& text)
{
    return matchesWhole(text, QStringLiteral("^[\\w\\d_]{4,10}$"), QRegularExpression::UseUnicodePropertiesOption);
}

void Common::setCanOpenURL(UrlPredicate canOpen) { canOpenHook() = std::move(canOpen); }
void Common::setOpenURL(UrlPredicate open) { openHook() = std::move(open); }

bool Common::canOpenURL(const QUrl& url)
{
    if (canOpenHook())
        return canOpenHook()(url);
    // This machine places no calls and has no store app.
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("file");
}

// An installed hook decides alone and its answer is returned; canOpenURL is consulted only on the
// desktop path, where it limits the schemes to http, https and file.
bool Common::openURL(const QUrl& url)
{
    if (openHook())
        return openHook()(url);
    if (!canOpenURL(url))
        return false;
    return QDesktopServices::openUrl(url);
}

void Common::setHardwareInterfaceName(const QString& name) { interfaceName() = name; }

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Foundation, "Common hooks",
                                                  [] { Common::setCanOpenURL({}); Common::setOpenURL({}); Common::setHardwareInterfaceName(QStringLiteral("en0")); });
} // namespace
