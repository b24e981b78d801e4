// The program's Fetion clients: each is made with the service's addresses from the build settings (or the
// environment), so the page and the import dialog reach the same service.
#pragma once

#include <memory>
#include <string>

class TKvFetion;

namespace KvFetionService {

// A client of that name with the navigation host, the sign-in host and the service domains of the settings.
std::unique_ptr<TKvFetion> MakeClient(const std::string& name);

} // namespace KvFetionService
