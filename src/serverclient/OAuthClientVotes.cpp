// Vote and class-circle operations.
#include "serverclient/OAuthClient.h"

#include "models/session/LoginCache.h"

namespace serverclient {

namespace {
// Sent as "dtype" by the six list requests below, votes and blogs alike, so a change to this one
// string alters all of them.
const QString kDown = QStringLiteral("DOWN");
} // namespace

// A page is described by an anchor and a length: lastId goes out as "id" and count as decimal
// text, so 20 becomes "20". as<VotesList>() fits the model callback to the dictionary callback
// that send() also takes elsewhere in this class.
void OAuthClient::getvoteslistbyuseridWithLastId(const QString& lastId, const QString& classId, qint64 count,
                                                 Model<VotesList> success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("id"), lastId},
                             {QStringLiteral("classid"), classId},
                             {QStringLiteral("dtype"), kDown},
                             {QStringLiteral("size"), QString::number(count)}});
    send({QStringLiteral("getvoteslistbyuserid"), f}, as<VotesList>(std::move(success)), std::move(failure));
}

// The endpoint is getvotesrptbyid, not the method's own name. isCanvote travels as the word "YES"
// or "NO", not as a number the way addvote sends its flags.
void OAuthClient::getvotesrptDetailbyid(const QString& voteId, bool isCanvote, Model<VotesrptInfoList> success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("id"), voteId},
                             {QStringLiteral("needopenflag"), isCanvote ? QStringLiteral("YES") : QStringLiteral("NO")}});
    send({QStringLiteral("getvotesrptbyid"), f}, as<VotesrptInfoList>(std::move(success)), std::move(failure));
}

// All five ids are QStrings and go out unchanged, so the compiler cannot catch two swapped
// arguments. The parameters start with the vote and the form starts with the item; match them by
// key, not by position.
void OAuthClient::adduservotes(const QString& votesid, const QString& votesitemid, const QString& classID,
                               const QString& schoolID, const QString& gradeId, DictSuccess success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("votesitemid"), votesitemid},
                             {QStringLiteral("votesid"), votesid},
                             {QStringLiteral("classid"), classID},
                             {QStringLiteral("gradeid"), gradeId},
                             {QStringLiteral("schoolid"), schoolID}});
    send({QStringLiteral("adduservotes"), f}, std::move(success), std::move(failure));
}

// The reply is not interpreted here: the caller has to read the answer out of the dictionary it
// receives.
void OAuthClient::checkvotesaddauthoritySuccess(DictSuccess success, Failure failure)
{
    send({QStringLiteral("checkvotesaddauthority"), userForm()}, std::move(success), std::move(failure));
}

// Unlike the list by class above, this one sends no class id and fixes the page length at 20, so a
// caller can move the anchor but not ask for longer pages.
void OAuthClient::getmyvoteslistbyuseridWithLastId(const QString& lastId, Model<VotesList> success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("id"), lastId},
                             {QStringLiteral("dtype"), kDown},
                             {QStringLiteral("size"), QStringLiteral("20")}});
    send({QStringLiteral("getmyvoteslistbyuserid"), f}, as<VotesList>(std::move(success)), std::move(failure));
}

// Options travel as three parallel lists joined by "|", one entry per option. Three options Red,
// Green and Blue give itemname "A|B|C", itemvalue "Red|Green|Blue" and itemtype "0|0|0". Letters
// and types are both built from the size of itemvalueArray, which keeps the three lists the same
// length; without options all three are empty strings.
void OAuthClient::addvoteWithVoteCreateInfo(const VoteCreateInfo& info, DictSuccess success, Failure failure)
{
    QStringList letters, types;
    for (int i = 0; i < info.itemvalueArray.size(); ++i) {
        // The label comes from the position, not from the text: index 0 gives A and index 2 gives
        // C. Reordering itemvalueArray therefore moves the letters to other options.
        letters << QString(QChar(u'A' + i));
        types << QStringLiteral("0");
    }
    // Recipient classes: "|" before every class but the list's first element;
    // entries that are not classes are skipped.
    QString tovalue;
    for (int i = 0; i < info.memberList.size(); ++i) {
        // get_if() returns null for an entry of another kind, which skips it. The separator
        // depends on the list position, not on the classes found so far: class 7, another entry,
        // class 9 gives "7|9", while another entry followed by class 7 gives "|7".
        if (const auto* cls = std::get_if<ClassListInfo>(&info.memberList.at(i)))
            tovalue += (i == 0 ? QString() : QStringLiteral("|")) + cls->classid;
    }
    // "votestype", "totype" and "torole" are constants, so a caller cannot choose them; "Classes"
    // matches the loop above, which collects class ids only. The four flags are written as decimal
    // text. The dates and the four picture fields are sent just as info holds them, so any joining
    // of several pictures must be done before the call, unlike in addblogByContent(), which joins
    // them itself.
    FormParams f = userForm({{QStringLiteral("title"), info.titles},
                             {QStringLiteral("comm"), info.comm},
                             {QStringLiteral("votestype"), QStringLiteral("VOTE")},
                             {QStringLiteral("openflag"), QString::number(info.openflag)},
                             {QStringLiteral("checkflag"), QString::number(info.checkflag)},
                             {QStringLiteral("startdate"), info.startTime},
                             {QStringLiteral("enddate"), info.endTime},
                             {QStringLiteral("itemname"), letters.join(QLatin1Char('|'))},
                             {QStringLiteral("itemvalue"), info.itemvalueArray.join(QLatin1Char('|'))},
                             {QStringLiteral("itemtype"), types.join(QLatin1Char('|'))},
                             {QStringLiteral("tovalue"), tovalue},
                             {QStringLiteral("totype"), QStringLiteral("Classes")},
                             {QStringLiteral("torole"), QStringLiteral("PARENT")},
                             {QStringLiteral("anonymousflag"), QString::number(info.anonymousflag)},
                             {QStringLiteral("publishflag"), QString::number(info.publishflag)},
                             {QStringLiteral("votespicurls"), info.votespicurls},
                             {QStringLiteral("orgfilenames"), info.orgfilenames},
                             {QStringLiteral("srvfilenames"), info.srvfilenames},
                             {QStringLiteral("picordernos"), info.picordernos}});
    send({QStringLiteral("addvote"), f}, std::move(success), std::move(failure));
}

// The vote is named by "votesid" here and in publishvote, while the requests that read a single
// vote name it by "id". Keep the two keys apart when copying a request.
void OAuthClient::delvoteByvotesid(const QString& votesid, DictSuccess success, Failure failure)
{
    send({QStringLiteral("delvote"), userForm({{QStringLiteral("votesid"), votesid}})}, std::move(success),
         std::move(failure));
}

// Works on a vote that already has an id, so it can only follow addvote, whose form carries a
// "publishflag" of its own.
void OAuthClient::publishvoteByvotesid(const QString& votesid, DictSuccess success, Failure failure)
{
    send({QStringLiteral("publishvote"), userForm({{QStringLiteral("votesid"), votesid}})}, std::move(success),
         std::move(failure));
}

// The caller gets the plain dictionary and picks the fields itself; no model is built as it is for
// the report.
void OAuthClient::getvotesinfobyid(const QString& voteId, const QString& userGroupId, DictSuccess success,
                                   Failure failure)
{
    FormParams f = userForm({{QStringLiteral("id"), voteId}, {QStringLiteral("usergroupid"), userGroupId}});
    send({QStringLiteral("getvotesinfobyid"), f}, std::move(success), std::move(failure));
}

// Adds nothing to userForm(), so the caller has no filter to pass. The blog counterpart,
// getblogclasslistbyuid(), needs a role id and hands over a dictionary instead of a ClassList.
void OAuthClient::getvoteclasslistbyuidSuccess(Model<ClassList> success, Failure failure)
{
    send({QStringLiteral("getvoteclasslistbyuid"), userForm()}, as<ClassList>(std::move(success)), std::move(failure));
}

// Carries no "dtype" or "size", so a caller cannot page through the receivers as it can through
// the vote lists.
void OAuthClient::getvotesreceiverslistbyvotesid(const QString& voteId, Model<VotesreceiverslistInfo> success, Failure failure)
{
    send({QStringLiteral("getvotesreceiverslistbyvotesid"), userForm({{QStringLiteral("id"), voteId}})},
         as<VotesreceiverslistInfo>(std::move(success)), std::move(failure));
}

// The form is the same as for the receivers, the vote's "id" alone, but the reply stays a
// dictionary.
void OAuthClient::getvotespicslistbyvotesid(const QString& voteId, DictSuccess success, Failure failure)
{
    send({QStringLiteral("getvotespicslistbyvotesid"), userForm({{QStringLiteral("id"), voteId}})},
         std::move(success), std::move(failure));
}

// --- class circle ---------------------------------------------------------------

void OAuthClient::getblogslistByblogId(const QString& blogId, const QString& classId, qint64 count,
                                       DictSuccess success, Failure failure)
{
    // The key is the plural "classids" although the parameter is called classId; the vote list
    // uses the singular "classid". The string is sent as given, without splitting or joining.
    FormParams f = userForm({{QStringLiteral("id"), blogId},
                             {QStringLiteral("classids"), classId},
                             {QStringLiteral("dtype"), kDown},
                             {QStringLiteral("size"), QString::number(count)}});
    send({QStringLiteral("getblogslist"), f}, std::move(success), std::move(failure));
}

// Has no class parameter, which is the one difference from the form of getblogslist.
void OAuthClient::getmanageblogslistByblogId(const QString& blogId, qint64 count, DictSuccess success,
                                             Failure failure)
{
    FormParams f = userForm({{QStringLiteral("id"), blogId},
                             {QStringLiteral("dtype"), kDown},
                             {QStringLiteral("size"), QString::number(count)}});
    send({QStringLiteral("getmanageblogslist"), f}, std::move(success), std::move(failure));
}

// Builds the same form as getblogslist, so only the endpoint selects the favourites. The spelling
// "favourate" is part of the request name and has to stay as it is unless the server's name
// changes too.
void OAuthClient::getmyfavourateblogsByblogId(const QString& blogId, const QString& classId, qint64 count,
                                              DictSuccess success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("id"), blogId},
                             {QStringLiteral("classids"), classId},
                             {QStringLiteral("dtype"), kDown},
                             {QStringLiteral("size"), QString::number(count)}});
    send({QStringLiteral("getmyfavourateblogs"), f}, std::move(success), std::move(failure));
}

// Here "touserid" takes the place of the class filter: it names the user whose blogs are listed,
// apart from whatever userForm() says about the sender.
void OAuthClient::getuserblogslistByblogId(const QString& blogId, const QString& toUser, qint64 count,
                                           DictSuccess success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("id"), blogId},
                             {QStringLiteral("touserid"), toUser},
                             {QStringLiteral("dtype"), kDown},
                             {QStringLiteral("size"), QString::number(count)}});
    send({QStringLiteral("getuserblogslist"), f}, std::move(success), std::move(failure));
}

void OAuthClient::getblogsuserspaceinfosbyuid(const QString& touserid, DictSuccess success, Failure failure)
{
    send({QStringLiteral("getblogsuserspaceinfosbyuid"), userForm({{QStringLiteral("touserid"), touserid}})},
         std::move(success), std::move(failure));
}

// Turns the picture records into three "|" lists matched by position. Records (u1, o1, s1), (all
// empty) and (u3, no name, s3) give picurls "u1|u3", orgfilenames "o1|" and srvfilenames "s1|s3".
// An empty picture list gives three empty strings, and the keys are still sent.
void OAuthClient::addblogByContent(const QString& contents, const QList<VotePictureInfo>& pictureInfo, const QString& role,
                                   const QString& classIds, const QString& noticeflag, DictSuccess success,
                                   Failure failure)
{
    // The three lists stay aligned with the pictures: a record without one of
    // its values leaves an empty entry rather than shifting the later ones.
    QStringList picurls, orgfilenames, srvfilenames;
    for (const VotePictureInfo& record : pictureInfo) {
        const QString& url = record.picurl;
        const QString& org = record.orgfilename;
        const QString& srv = record.srvfilename;
        // Only a record lacking all three values is dropped. Testing one value alone would lose a
        // picture that still has the others.
        if (url.isEmpty() && org.isEmpty() && srv.isEmpty())
            continue;
        picurls << url;
        orgfilenames << org;
        srvfilenames << srv;
    }
    // The role goes out as "roleid", and noticeflag is text chosen by the caller, not converted
    // from a boolean.
    FormParams f = userForm({{QStringLiteral("contents"), contents},
                             {QStringLiteral("picurls"), picurls.join(QLatin1Char('|'))},
                             {QStringLiteral("orgfilenames"), orgfilenames.join(QLatin1Char('|'))},
                             {QStringLiteral("srvfilenames"), srvfilenames.join(QLatin1Char('|'))},
                             {QStringLiteral("roleid"), role},
                             {QStringLiteral("classids"), classIds},
                             {QStringLiteral("noticeflag"), noticeflag}});
    send({QStringLiteral("addblog"), f}, std::move(success), std::move(failure));
}

void OAuthClient::getblogclasslistbyuid(const QString& roleid, DictSuccess success, Failure failure)
{
    send({QStringLiteral("getblogclasslistbyuid"), userForm({{QStringLiteral("roleid"), roleid}})},
         std::move(success), std::move(failure));
}

// The one request here that also changes shared state: its reply refills the roles in LoginCache.
// The callback is wrapped for that, so the roles are stored even when the caller passes an empty
// success. On failure this method leaves the cache alone.
void OAuthClient::getuserrolesSuccess(DictSuccess success, Failure failure)
{
    send({QStringLiteral("getuserroles"), userForm()},
         [success](const QVariantMap& reply) {
             // Must run before success, so that a caller reading LoginCache in its callback finds
             // the new roles.
             LoginCache::shareInstance().refillRoles(QVariant(reply));
             if (success)
                 success(reply);
         },
         std::move(failure));
}

// Unlike getuserrolesSuccess(), it keeps nothing in LoginCache; the answer reaches the caller
// alone.
void OAuthClient::checkmanagerSuccess(DictSuccess success, Failure failure)
{
    send({QStringLiteral("checkmanager"), userForm()}, std::move(success), std::move(failure));
}

// The comment's text uses the key "contents", the same as the text of a blog in addblog, while the
// blog itself is "blogsid".
void OAuthClient::addblogscommentsByblogId(const QString& blogsid, const QString& content, DictSuccess success,
                                           Failure failure)
{
    FormParams f = userForm({{QStringLiteral("blogsid"), blogsid}, {QStringLiteral("contents"), content}});
    send({QStringLiteral("addblogscomments"), f}, std::move(success), std::move(failure));
}

// Despite the method's name, the value goes out as "ids" and no separate blog id is sent.
void OAuthClient::delblogscommentsByblogId(const QString& ids, DictSuccess success, Failure failure)
{
    send({QStringLiteral("delblogscomments"), userForm({{QStringLiteral("ids"), ids}})}, std::move(success),
         std::move(failure));
}

void OAuthClient::delblogByblogId(const QString& ids, DictSuccess success, Failure failure)
{
    send({QStringLiteral("delblog"), userForm({{QStringLiteral("ids"), ids}})}, std::move(success),
         std::move(failure));
}

// The key is "blogids" here, not the "ids" of delblog and reportblogs, nor the "blogsid" of the
// two setters below.
void OAuthClient::delblogsfavourateByblogId(const QString& blogids, DictSuccess success, Failure failure)
{
    send({QStringLiteral("delblogsfavourate"), userForm({{QStringLiteral("blogids"), blogids}})},
         std::move(success), std::move(failure));
}

void OAuthClient::reportblogsByblogId(const QString& ids, DictSuccess success, Failure failure)
{
    send({QStringLiteral("reportblogs"), userForm({{QStringLiteral("ids"), ids}})}, std::move(success),
         std::move(failure));
}

void OAuthClient::setblogspraiseByblogId(const QString& blogsid, DictSuccess success, Failure failure)
{
    send({QStringLiteral("setblogspraise"), userForm({{QStringLiteral("blogsid"), blogsid}})}, std::move(success),
         std::move(failure));
}

// Adding is spelled "favorite" and takes "blogsid"; removing and listing are spelled "favourate".
// A search for one spelling misses the other requests.
void OAuthClient::setblogsfavoriteByblogId(const QString& blogsid, DictSuccess success, Failure failure)
{
    send({QStringLiteral("setblogsfavorite"), userForm({{QStringLiteral("blogsid"), blogsid}})},
         std::move(success), std::move(failure));
}

} // namespace serverclient
