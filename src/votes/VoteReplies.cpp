/*
 * Decides whether an action reply succeeded and, for most failures, puts the reply's message on
 * screen, so callers need only the result.
 */
#include "votes/VoteReplies.h"

#include "serverclient/ReplyRule.h"
#include "votes/VoteScreen.h"

namespace votes {

bool actionSucceeded(const QVariantMap& reply)
{
    if (serverclient::replySucceeded(QVariant(reply)))
        return true;
    const QString code = reply.value(QStringLiteral("code")).toString();
    // A reply without a code also gets here and has its message shown.
    if (code != QLatin1String("S1") && code != QLatin1String("S2"))
        showContent(reply.value(QStringLiteral("msg")).toString());
    return false;
}

} // namespace votes
