#pragma once
// Reply models of the school notices: inbox and sent-box pages, the
// recipients of a sending and the notice kinds the user may send.

#include "models/reply/ReplyModel.h"

class RecevieSMSListInfo {
public:
    QString sms_id;
    QString content;
    QString requestDate;
    QString fromuid;
    QString fromuname;
    QString msgType;
    QString msgTypeName;
    QString returnstatus;
    QString schoolName;
    QString schoolId; //!< not read from the reply
    QString gradeName;
    QString className;
    QString frompushmsgsubmitcontent;
    QString frompushmsgsubmitid;
    bool needreply = false;
    QString moduletype;
    QString modulevalue;
    QString usergroupid;

    static RecevieSMSListInfo fromDict(const QVariant& json);
    void encodeWithCoder(models::KeyedArchive& coder) const;
    static RecevieSMSListInfo initWithCoder(const models::KeyedArchive& coder);
};

class RecevieSMSList {
public:
    QString code;
    QString msg;
    QList<RecevieSMSListInfo> list;

    static RecevieSMSList fromDict(const QVariant& json);
};

class SendSMSListInfo {
public:
    QString sms_id;
    QString content;
    QString requestDate;
    QString contenttype;
    QString sendcount;
    QString status;
    QString msgType;
    QString msgTypeName;
    QString schoolName;
    QString gradeName;
    QString className;
    bool isLastSendSMS = false; //!< set by the sent box, not read from the reply

    static SendSMSListInfo fromDict(const QVariant& json);
    void encodeWithCoder(models::KeyedArchive& coder) const;
    static SendSMSListInfo initWithCoder(const models::KeyedArchive& coder);
};

class SendSMSList {
public:
    QString code;
    QString msg;
    QList<SendSMSListInfo> list;

    static SendSMSList fromDict(const QVariant& json);
};

class SendSMSDetailListInfo {
public:
    QString sms_id;
    QString content;
    QString requestDate;
    QString receiverUname;
    QString status;
    QString gatestatus;
    QString mobile;

    static SendSMSDetailListInfo fromDict(const QVariant& json);
};

//! Recipients from "smsreceiverlist", or from "detaillist" when that is
//! missing or empty.
class SendSMSDetailList {
public:
    QString code;
    QString msg;
    QList<SendSMSDetailListInfo> list;

    static SendSMSDetailList fromDict(const QVariant& json);
};

class SendGroupSMSDetailListInfo {
public:
    QString sms_id;
    QString content;
    QString requestDate;
    QString receiverUname; //!< not read from the reply
    QString status;
    QString gatestatus;
    QString schoolName;
    QString gradeName;
    QString groupName;

    static SendGroupSMSDetailListInfo fromDict(const QVariant& json);
};

class SendGroupSMSDetailList {
public:
    QString code;
    QString msg;
    QList<SendGroupSMSDetailListInfo> list;

    static SendGroupSMSDetailList fromDict(const QVariant& json);
};

class SMSFunction {
public:
    QString code;
    QString msg;
    QVariantList smsfunction; //!< "1" where the send kind is allowed

    static SMSFunction fromDict(const QVariant& json);
};
