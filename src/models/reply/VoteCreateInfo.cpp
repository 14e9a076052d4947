/*
 * Turns the vote being composed into the bar-joined texts of the form. Options and pictures become
 * parallel texts in which position ties the parts together. joinPictureTexts stores its results in
 * members, so it has to run again after imageArray changes, while the option and recipient texts
 * are computed on each call.
 */
#include "models/reply/VoteCreateInfo.h"

#include "foundation/DateFormatter.h"
#include "platform/core/RunLoop.h"

void VoteCreateInfo::joinPictureTexts() {
    QStringList urls, orgs, srvs, orders;
    for (const VotePictureInfo& pic : imageArray) {
        // Skipping the whole picture keeps the four lists equally long.
        if (pic.picurl.isEmpty() || pic.orgfilename.isEmpty() || pic.srvfilename.isEmpty())
            continue;
        urls.append(pic.picurl);
        orgs.append(pic.orgfilename);
        srvs.append(pic.srvfilename);
        // The size is read after the append, so numbering starts at 10 and skipped pictures leave
        // no gap: complete, incomplete, complete gives "10|20".
        orders.append(QString::number(10 * (urls.size())));
    }
    const QString bar = QStringLiteral("|");
    votespicurls = urls.join(bar);
    orgfilenames = orgs.join(bar);
    srvfilenames = srvs.join(bar);
    picordernos = orders.join(bar);
    // join() of no parts is an empty but present text, as the form expects.
    if (votespicurls.isNull()) votespicurls = QStringLiteral("");
    if (orgfilenames.isNull()) orgfilenames = QStringLiteral("");
    if (srvfilenames.isNull()) srvfilenames = QStringLiteral("");
    if (picordernos.isNull()) picordernos = QStringLiteral("");
}

QString VoteCreateInfo::itemnames() const {
    QStringList letters;
    for (qsizetype i = 0; i < itemvalueArray.size(); ++i)
        letters.append(QString(QChar(char16_t(u'A' + i))));
    return letters.join(u'|');
}

QString VoteCreateInfo::itemvalues() const { return itemvalueArray.join(u'|'); }

QString VoteCreateInfo::itemtypes() const {
    return QStringList(itemvalueArray.size(), QStringLiteral("0")).join(u'|');
}

QString VoteCreateInfo::tovalue() const {
    QStringList ids;
    // Row texts in the list have no class id; get_if returns null for them and they are passed
    // over.
    for (const Member& member : memberList) {
        if (const auto* cls = std::get_if<ClassListInfo>(&member))
            ids.append(cls->classid);
    }
    return ids.join(u'|');
}

QString VoteCreateInfo::defaultEndTime() {
    const QDateTime now = platform::Clock::currentDateTime().toLocalTime();
    // The date is taken after conversion to local time, so the deadline falls on the local day
    // even when UTC is already on another one.
    const QDateTime end(now.date(), QTime(23, 59, 59));
    return DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss")).stringFromDate(end);
}
