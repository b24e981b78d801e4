/*
 * Makes a Fetion client with the given name and points it at the navigation host, sign-in host and
 * service domains from KvSecrets; the caller owns it.
 */
#include "KvFetionService.h"

#include "KvFetion.h"
#include "KvSecrets.h"

namespace KvFetionService {

std::unique_ptr<TKvFetion> MakeClient(const std::string& name)
{
    auto client = std::make_unique<TKvFetion>(name);
    client->SetNavigationHost(KvSecrets::FetionNavigationHost());
    client->SetSignInHost(KvSecrets::FetionSignInHost());
    client->SetServiceDomains(KvSecrets::FetionServiceDomains());
    return client;
}

} // namespace KvFetionService
