#include "platform/core/Reachability.h"

#include "platform/core/ResetRegistry.h"

#include <QNetworkInterface>

namespace platform {
namespace {
std::optional<bool>& overrideRef()
{
    static std::optional<bool> o;
    return o;
}
} // namespace

bool Reachability::isReachable()
{
    if (overrideRef())
        return *overrideRef();
    if (qEnvironmentVariableIsSet("SCHOOLHOME_OFFLINE"))
        return false;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        if (!iface.addressEntries().isEmpty())
            return true;
    }
    // A machine whose only network is the loopback (the app talking to the
    // local stand-in server) still counts as online.
    return qEnvironmentVariableIsSet("SCHOOLHOME_LOOPBACK_ONLINE");
}

void Reachability::setOverride(std::optional<bool> reachable)
{
    overrideRef() = reachable;
}

} // namespace platform

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Core, "Reachability",
                                                  [] { platform::Reachability::setOverride(std::nullopt); });
} // namespace
