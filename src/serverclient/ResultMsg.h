#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace serverclient {

//! The reply envelope: "code" and "msg" as the reply holds them. "0" means
//! success; any other code comes with a text for the user in `msg`.
class ResultMsg {
public:
    static ResultMsg fromDict(const QVariantMap& json);

    //! The code as it came (text or number); invalid when the reply had none.
    QVariant code;
    QString msg;

    //! The code's text form ("0" for the number 0); null when missing.
    QString codeText() const;
    void setCode(const QVariant& value) { code = value; }
    void setMsg(const QString& value) { msg = value; }
};

//! The text form of a reply value: a number becomes its decimal text, a text
//! stays as it is, anything else (missing, null, containers) is null.
QString textValue(const QVariant& value);
//! textValue of the map's value under `key`.
QString textOf(const QVariantMap& map, const char* key);

} // namespace serverclient
