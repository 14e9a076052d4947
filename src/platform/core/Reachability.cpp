#include "platform/core/Reachability.h"

#include "platform/core/ResetRegistry.h"

#include <QStringList>

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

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
    // Read from the system directly: the interfaces are all a launch needs
    // of the network, not worth loading Qt's network library for.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        bool up = false;
        for (const ifaddrs* a = list; a && !up; a = a->ifa_next) {
            const unsigned flags = a->ifa_flags;
            up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK) && a->ifa_addr &&
                 (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);
        }
        freeifaddrs(list);
        if (up)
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

QString Reachability::hardwareAddress(const QString& name)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return QString();
    QString address;
    const QByteArray wanted = name.toLocal8Bit();
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || wanted != a->ifa_name)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
        QStringList bytes;
        for (int i = 0; i < link->sll_halen && i < 8; ++i)
            bytes << QStringLiteral("%1").arg(link->sll_addr[i], 2, 16, QLatin1Char('0')).toUpper();
        address = bytes.join(QLatin1Char(':'));
        break;
    }
    freeifaddrs(list);
    return address;
}

} // namespace platform

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Core, "Reachability",
                                                  [] { platform::Reachability::setOverride(std::nullopt); });
} // namespace
