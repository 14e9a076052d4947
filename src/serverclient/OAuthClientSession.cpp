// Session reports and picture uploads.
#include "serverclient/OAuthClient.h"

#include "serverclient/OAuthToken_new.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "serverclient/http/ReplyLog.h"

#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonDocument>
#include "platform/core/Net.h"

namespace serverclient {

QString OAuthClient::deviceString()
{
    return deviceString(platform::Device::machine());
}

// Turns a machine identifier into a readable model name. An identifier outside the table comes
// back unchanged, so "iPhone9,1" is reported as "iPhone9,1" and not as an empty text.
QString OAuthClient::deviceString(const QString& m)
{
    struct Row {
        const char* id;
        // True accepts everything that starts with id: "iPhone3,1" and "iPhone3,3" both give
        // "iPhone 4". False requires the whole identifier to match.
        bool prefix;
        const char* name;
    };
    // The first matching row wins. No identifier fits two rows at present; a new prefix row must
    // not stand before an exact row that it also covers.
    static const Row rows[] = {
        {"iPhone3", true, "iPhone 4"},        {"iPhone4,1", false, "iPhone 4S"},
        {"iPhone5,1", false, "iPhone 5"},     {"iPhone5,2", false, "iPhone 5"},
        {"iPhone5,3", false, "iPhone 5C"},    {"iPhone5,4", false, "iPhone 5C"},
        {"iPhone6", true, "iPhone 5S"},       {"iPhone7,1", false, "iPhone 6 Plus"},
        {"iPhone7,2", false, "iPhone 6"},     {"iPhone8,1", false, "iPhone 6s"},
        {"iPhone8,2", false, "iPhone 6s Plus"}, {"i386", false, "Simulator"},
        {"x86_64", false, "Simulator"},
    };
    for (const Row& r : rows) {
        const QString id = QString::fromLatin1(r.id);
        if (r.prefix ? m.startsWith(id) : m == id)
            return QString::fromLatin1(r.name);
    }
    return m;
}

// Posts the files and reports on the main queue. success means that the transfer worked and
// receives the raw body; whether the server accepted the pictures is for the caller to read from
// it.
void OAuthClient::uploadPictures(const QString& path, const QList<FilePart>& files,
                                 std::function<void(const QByteArray& body)> success, Failure failure)
{
    FormParams fields{{QStringLiteral("token"), currentToken()}, {QStringLiteral("userid"), storedUserId()}};
    platform::net::Reply* reply = postMultipart(path, fields, files);
    // The reply is also the context object, so the connection ends with it. The callbacks are
    // captured by copy because this method returns long before the reply finishes.
    QObject::connect(reply, &platform::net::Reply::finished, reply, [reply, success, failure] {
        // Deletion waits for the event loop, so the reads below still have a live reply. Body and
        // error are copied out here because the queued block may run after the reply is gone, and
        // it must not capture the pointer.
        reply->deleteLater();
        const QByteArray body = reply->readAll();
        const std::optional<ServerError> error = JSONReplyOperation::transportError(reply);
        platform::MainQueue::async([body, error, success, failure] {
            if (error) {
                platform::log(platform::stringWithFormat(QStringLiteral("send sms error,reason = %@"),
                                                         {error->toString()}));
                // After a transport error the body is dropped, and the handler gets a null first
                // argument with the error.
                if (failure)
                    failure(nullptr, *error);
                return;
            }
            logReply(QStringLiteral("result = %@"), QString::fromUtf8(body));
            if (success)
                success(body);
        });
    });
}

void OAuthClient::uploadOne(const QString& path, const QString& partName, const OrientedImage& picture,
                            double quality, std::function<void(const QByteArray& body)> success, Failure failure)
{
    // Encode, decode (the JPEG keeps the picture's orientation), turn upright, encode again.
    const QByteArray first = jpegData(picture.bitmap, quality);
    QImage decoded;
    decoded.loadFromData(first, "JPEG");
    // The orientation is taken from the input, because the decoded QImage is a bare bitmap without
    // that field.
    const OrientedImage upright = fixOrientation(OrientedImage{decoded, picture.orientation});
    // The quality applies a second time here, so a low value costs detail twice.
    const QByteArray file = jpegData(upright.bitmap, quality);
    uploadPictures(path, {FilePart{partName, QStringLiteral("pic.jpg"), QStringLiteral("image/jpg"), file}},
                   std::move(success), std::move(failure));
}

namespace {
// A body that is not JSON, an empty one included, gives an invalid QVariant. The upload methods
// still call success with what they make of it, so their callers should check the content.
QVariant parseUploadReply(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isNull())
        return {};
    return doc.toVariant();
}
} // namespace

// Avatars are encoded at quality 0.2 and sent as the part "avatars"; the other single uploads use
// 1.0 and the part "file".
void OAuthClient::upload_headpic(const OrientedImage& picture, Model<UploadHeadImgInfo> success, Failure failure)
{
    uploadOne(QStringLiteral("uploadheadimg"), QStringLiteral("avatars"), picture, 0.2,
              [success](const QByteArray& body) {
                  if (success)
                      success(UploadHeadImgInfo::fromDict(parseUploadReply(body)));
              },
              std::move(failure));
}

void OAuthClient::uploadvotepic(const OrientedImage& picture, Model<VotePictureInfo> success, Failure failure)
{
    uploadOne(QStringLiteral("uploadvotepic"), QStringLiteral("file"), picture, 1.0,
              [success](const QByteArray& body) {
                  if (success)
                      success(VotePictureInfo::fromDict(parseUploadReply(body)));
              },
              std::move(failure));
}

// Hands over the parsed reply without a model, so the caller must be ready for an invalid
// QVariant.
void OAuthClient::uploadspaceimage(const OrientedImage& picture, std::function<void(const QVariant&)> success,
                                   Failure failure)
{
    uploadOne(QStringLiteral("uploadspaceimage"), QStringLiteral("file"), picture, 1.0,
              [success](const QByteArray& body) {
                  if (success)
                      success(parseUploadReply(body));
              },
              std::move(failure));
}

// Takes plain bitmaps with no orientation, so they must already be upright; each is encoded just
// once. An empty list is still posted, without file parts.
void OAuthClient::uploadbatchpicture(const QList<QImage>& pictures, Model<VotePictureList> success, Failure failure)
{
    QList<FilePart> files;
    for (int i = 0; i < pictures.size(); ++i) {
        // The index keeps the parts distinct: two pictures become file0 with pic0.jpg and file1
        // with pic1.jpg.
        files.append(FilePart{platform::stringWithFormat(QStringLiteral("file%d"), {i}),
                              platform::stringWithFormat(QStringLiteral("pic%d.jpg"), {i}),
                              QStringLiteral("image/jpg"), jpegData(pictures.at(i), 1.0)});
    }
    uploadPictures(QStringLiteral("uploadbatchpicture"), files,
                   [success](const QByteArray& body) {
                       if (success)
                           success(VotePictureList::fromDict(parseUploadReply(body)));
                   },
                   std::move(failure));
}

void OAuthClient::logOnAction()
{
    // No telephony here: no SIM carrier, so the mobile network code is "02".
    FormParams f{{QStringLiteral("userid"), storedUserId()},
                 {QStringLiteral("system"), platform::Device::systemName()},
                 {QStringLiteral("systemversion"), platform::Device::systemVersion()},
                 {QStringLiteral("model"), deviceString()},
                 {QStringLiteral("brand"), QStringLiteral("Apple")},
                 {QStringLiteral("softwareversion"), platform::Bundle::shortVersion()},
                 {QStringLiteral("imchannelid"), platform::Device::identifierForVendor()},
                 {QStringLiteral("imei"), QStringLiteral("02")},
                 {QStringLiteral("token"), currentToken()}};
    Call call{QStringLiteral("logon"), f};
    call.failureLog = QStringLiteral("+++++++++logOn failed+++++++++++");
    // The handler captures this, so the client has to outlive the request. The failure callback is
    // empty, which leaves the log as the only trace of a failed request.
    send(std::move(call),
         [this](const QVariantMap& reply) {
             // Success is a "code" of 0 (number or text); a reply without
             // one is no success.
             bool ok = false;
             // The order matters: integerValue fills ok before the right-hand side reads it. A
             // missing code may read as 0, and only the ok test then keeps it from passing as
             // success.
             if (integerValue(reply.value(QStringLiteral("code")), &ok) != 0 || !ok) {
                 platform::log(QStringLiteral("+++++++++logOn failed+++++++++++"));
                 return;
             }
             // The server's id for this session is kept because logOutAction has to send it back.
             setLogOnID(textValue(reply.value(QStringLiteral("id"))));
             platform::log(QStringLiteral("+++++++++logOn sucess+++++++++++"));
         },
         {});
}

// Needs an earlier logOnAction that succeeded; without its id there is no session to close and
// nothing is sent.
void OAuthClient::logOutAction()
{
    if (logOnID_.isEmpty())
        return;
    FormParams f{{QStringLiteral("userid"), storedUserId()},
                 {QStringLiteral("system"), platform::Device::systemName()},
                 {QStringLiteral("id"), logOnID_},
                 {QStringLiteral("token"), currentToken()}};
    Call call{QStringLiteral("logout"), f};
    call.failureLog = QStringLiteral("+++++++++logOut failed+++++++++++");
    send(std::move(call),
         [this](const QVariantMap& reply) {
             if (integerValue(reply.value(QStringLiteral("code"))) == 0) {
                 // Cleared only once the server has confirmed. After a failure the id stays, so a
                 // later call can try again, while a call after success ends at the check above.
                 setLogOnID(QString());
                 platform::log(QStringLiteral("+++++++++logOut sucess+++++++++++"));
             } else {
                 platform::log(QStringLiteral("+++++++++logOut failed+++++++++++"));
             }
         },
         {});
}

} // namespace serverclient
