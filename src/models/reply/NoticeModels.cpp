/*
 * Builds notice records from replies, and writes inbox and sent-box rows to a keyed archive and
 * back. For those two rows a single table drives both directions: the fields marked archived also
 * supply the list of keys that the coder methods walk, so reply and archive use the same names.
 * The page models open a text pool before building, and the rows find it through the thread, not
 * through a parameter. The recipient and kind models are only read, never archived.
 */
#include "models/reply/NoticeModels.h"

using namespace models;

namespace {

using RInfo = RecevieSMSListInfo;
// Built on first use and shared by fromDict and receivedArchive. Each key here is also the key in
// stored archives: after a rename, copies stored earlier decode that field as null.
const fill::Table<RInfo>& receivedTable() {
    // The flag takes numbers, bools and texts: 1, true, "1" and "Y" give true, while 0, "0" and a
    // missing key give false.
    static const fill::Table<RInfo> table = {
        fill::archived(fill::text("id", &RInfo::sms_id)),
        fill::archived(fill::text("content", &RInfo::content)),
        fill::archived(fill::text("requestDate", &RInfo::requestDate)),
        fill::archived(fill::text("fromuid", &RInfo::fromuid)),
        fill::archived(fill::text("fromuname", &RInfo::fromuname)),
        fill::archived(fill::text("pushmsgtype", &RInfo::msgType)),
        fill::archived(fill::text("pushmsgtypename", &RInfo::msgTypeName)),
        fill::archived(fill::text("returnstatus", &RInfo::returnstatus)),
        fill::archived(fill::text("schoolname", &RInfo::schoolName)),
        fill::archived(fill::text("gradename", &RInfo::gradeName)),
        fill::archived(fill::text("usergroupname", &RInfo::className)),
        fill::archived(fill::text("frompushmsgsubmitcontent", &RInfo::frompushmsgsubmitcontent)),
        fill::archived(fill::text("frompushmsgsubmitid", &RInfo::frompushmsgsubmitid)),
        fill::flag("needreply", &RInfo::needreply),
        fill::archived(fill::text("moduletype", &RInfo::moduletype)),
        fill::archived(fill::text("modulevalue", &RInfo::modulevalue)),
        fill::archived(fill::text("usergroupid", &RInfo::usergroupid)),
    };
    return table;
}
// Derived once from the table, so a new archived text field is stored and restored without
// touching the coder methods. needreply is a bool with no text member and cannot be in this list;
// the coder methods carry it by hand.
const auto& receivedArchive() {
    static const auto fields = receivedTable().archivedTextFields();
    return fields;
}

using SInfo = SendSMSListInfo;
// The sent-box counterpart of receivedTable: its keys name both the reply fields and the stored
// ones. Every row is marked archived, so a field added without that mark would be read from
// replies but lost in storage.
const fill::Table<SInfo>& sentTable() {
    static const fill::Table<SInfo> table = {
        fill::archived(fill::text("id", &SInfo::sms_id)),
        fill::archived(fill::text("content", &SInfo::content)),
        fill::archived(fill::text("requestDate", &SInfo::requestDate)),
        fill::archived(fill::text("contenttype", &SInfo::contenttype)),
        fill::archived(fill::text("sendcount", &SInfo::sendcount)),
        fill::archived(fill::text("status", &SInfo::status)),
        fill::archived(fill::text("pushmsgtype", &SInfo::msgType)),
        fill::archived(fill::text("pushmsgtypename", &SInfo::msgTypeName)),
        fill::archived(fill::text("schoolname", &SInfo::schoolName)),
        fill::archived(fill::text("gradename", &SInfo::gradeName)),
        fill::archived(fill::text("usergroupname", &SInfo::className)),
    };
    return table;
}
// Calling sentTable() here makes sure the table exists before its fields are listed, whichever of
// the two is asked for first.
const auto& sentArchive() {
    static const auto fields = sentTable().archivedTextFields();
    return fields;
}

} // namespace

RecevieSMSListInfo RecevieSMSListInfo::fromDict(const QVariant& json) { return receivedTable().build(json); }

void RecevieSMSListInfo::encodeWithCoder(KeyedArchive& coder) const {
    // A null text removes its key from the coder and comes back null, whereas an empty text is
    // stored and comes back empty.
    archive::encodeTextFields(*this, coder, receivedArchive());
    // The reply flag travels as "1"/"0"; copies written before it was kept
    // have no such key and read back as no reply wanted.
    coder.encodeObject(needreply ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("needreply"));
}

RecevieSMSListInfo RecevieSMSListInfo::initWithCoder(const KeyedArchive& coder) {
    RecevieSMSListInfo info;
    archive::decodeTextFields(info, coder, receivedArchive());
    // An absent key decodes to a null text, which does not equal "1", so the flag becomes false.
    info.needreply = coder.decodeObjectForKey(QStringLiteral("needreply")) == QLatin1String("1");
    return info;
}

RecevieSMSList RecevieSMSList::fromDict(const QVariant& json) {
    // A page's notices share their repeated senders, kinds, classes and dates.
    const fill::SharedTexts shared;
    static const fill::Table<RecevieSMSList> table = {
        fill::text("code", &RecevieSMSList::code),
        fill::text("msg", &RecevieSMSList::msg),
        fill::listOf("smslist", &RecevieSMSList::list),
    };
    // The pool has to stay open through this call, since the row texts are read inside it. The
    // finished rows may outlive it: each pooled text holds a reference on its block.
    return table.build(json);
}

SendSMSListInfo SendSMSListInfo::fromDict(const QVariant& json) { return sentTable().build(json); }

// isLastSendSMS is not written, so a restored row has it false until it is set again.
void SendSMSListInfo::encodeWithCoder(KeyedArchive& coder) const {
    archive::encodeTextFields(*this, coder, sentArchive());
}

SendSMSListInfo SendSMSListInfo::initWithCoder(const KeyedArchive& coder) {
    SendSMSListInfo info;
    // Overwrites every archived member, with null where the archive has no such key.
    archive::decodeTextFields(info, coder, sentArchive());
    return info;
}

SendSMSList SendSMSList::fromDict(const QVariant& json) {
    // A page's notices share their repeated senders, kinds, classes and dates.
    const fill::SharedTexts shared;
    // The table is static but the pool is not: its readers look up the open pool at each read, so
    // one table serves every page.
    static const fill::Table<SendSMSList> table = {
        fill::text("code", &SendSMSList::code),
        fill::text("msg", &SendSMSList::msg),
        fill::listOf("smslist", &SendSMSList::list),
    };
    return table.build(json);
}

// Reads texts only, so a key the entry lacks leaves a null text, distinct from an empty one the
// server sent.
SendSMSDetailListInfo SendSMSDetailListInfo::fromDict(const QVariant& json) {
    using M = SendSMSDetailListInfo;
    static const fill::Table<M> table = {
        fill::text("id", &M::sms_id),
        fill::text("content", &M::content),
        fill::text("requestDate", &M::requestDate),
        fill::text("receiveruname", &M::receiverUname),
        fill::text("status", &M::status),
        fill::text("gatestatus", &M::gatestatus),
        fill::text("mobile", &M::mobile),
    };
    return table.build(json);
}

SendSMSDetailList SendSMSDetailList::fromDict(const QVariant& json) {
    static const fill::Table<SendSMSDetailList> table = {
        fill::text("code", &SendSMSDetailList::code),
        fill::text("msg", &SendSMSDetailList::msg),
        fill::listOf("smsreceiverlist", &SendSMSDetailList::list),
    };
    SendSMSDetailList reply = table.build(json);
    const QVariantMap dict = fill::dictOf(json);
    // The test looks at the raw entries, not at the rows built from them. With "smsreceiverlist"
    // as [5] the list ends empty, because 5 is no object, yet "detaillist" is not consulted; with
    // [] or no such key it is.
    if (fill::toEntries(fill::value(dict, QStringLiteral("smsreceiverlist"))).isEmpty())
        reply.list = fill::toList<SendSMSDetailListInfo>(fill::value(dict, QStringLiteral("detaillist")));
    return reply;
}

SendGroupSMSDetailListInfo SendGroupSMSDetailListInfo::fromDict(const QVariant& json) {
    using M = SendGroupSMSDetailListInfo;
    static const fill::Table<M> table = {
        fill::text("id", &M::sms_id),
        fill::text("content", &M::content),
        fill::text("requestDate", &M::requestDate),
        fill::text("status", &M::status),
        fill::text("gatestatus", &M::gatestatus),
        fill::text("schoolname", &M::schoolName),
        fill::text("gradename", &M::gradeName),
        fill::text("groupname", &M::groupName),
    };
    return table.build(json);
}

// Recipients here have a single source key; there is no second list to fall back on as in
// SendSMSDetailList.
SendGroupSMSDetailList SendGroupSMSDetailList::fromDict(const QVariant& json) {
    static const fill::Table<SendGroupSMSDetailList> table = {
        fill::text("code", &SendGroupSMSDetailList::code),
        fill::text("msg", &SendGroupSMSDetailList::msg),
        fill::listOf("groupsmsreceiverlist", &SendGroupSMSDetailList::list),
    };
    return table.build(json);
}

SMSFunction SMSFunction::fromDict(const QVariant& json) {
    // The entries are kept raw because they are plain values: ["1","0","1"] stays three entries in
    // their positions, whereas listOf would skip them all as non-objects.
    static const fill::Table<SMSFunction> table = {
        fill::text("code", &SMSFunction::code),
        fill::text("msg", &SMSFunction::msg),
        fill::entries("smsfunction", &SMSFunction::smsfunction),
    };
    return table.build(json);
}
