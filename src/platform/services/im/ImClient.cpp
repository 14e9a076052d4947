#include "platform/services/im/ImClient.h"

#include "platform/core/ResetRegistry.h"
#include "platform/services/SharedService.h"
#include "platform/services/im/LocalClient.h"

namespace platform::im {
namespace {

services::SharedService<Client>& sharedState()
{
    static services::SharedService<Client> s;
    return s;
}

} // namespace

Client& Client::shared()
{
    return sharedState().get<LocalClient>();
}

void Client::setShared(std::unique_ptr<Client> client)
{
    sharedState().install(std::move(client));
}

void Client::resetShared()
{
    sharedState().reset();
}

QString Client::currentUsername() const
{
    const QVariant name = loginInfo().value(QStringLiteral("username"));
    return name.isValid() ? name.toString() : QString();
}

} // namespace platform::im

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "im client",
                                                  [] { platform::im::Client::resetShared(); });
} // namespace
