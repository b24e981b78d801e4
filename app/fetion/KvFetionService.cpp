/*
 * Builds each Fetion client the same way, so every caller takes its hosts and domains from the
 * build settings in one place.
 */
#include "KvFetionService.h"

#include "KvFetion.h"
#include "KvBuildSettings.h"

namespace KvFetionService {

std::unique_ptr<TKvFetion> MakeClient(const std::string& name)
{
    auto client = std::make_unique<TKvFetion>(name);
    client->SetNavigationHost(KvBuildSettings::FetionNavigationHost());
    client->SetSignInHost(KvBuildSettings::FetionSignInHost());
    client->SetServiceDomains(KvBuildSettings::FetionServiceDomains());
    return client;
}

} // namespace KvFetionService
