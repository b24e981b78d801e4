// The yellow-pages site of our own on 127.0.0.1 (tests/support/lead_site_server.py): result pages in GB2312 for a
// scenario, each request's bytes kept in the order received.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "KvTestServers.h"

namespace kvtest {

class LeadSiteServer : public LoopbackServer {
public:
    // Answers each request at once, or, held, only once Release is called: a wait that lasts as long as the test
    // needs, on any machine.
    explicit LeadSiteServer(const std::string& scenario, bool held = false)
    {
        std::vector<std::string> argv{Python3(), SourceDir() + "/tests/support/lead_site_server.py", "--port",
                                      PortText(), "--dir", Dir().Path(), "--scenario", scenario};
        if (held)
            argv.push_back("--hold");
        Start(argv);
    }
    void Release() const { WriteFile(Dir().File("release"), ""); }
    std::string Site() const { return "http://127.0.0.1:" + PortText(); }
    // Each request's bytes in the order received.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dir().File("requests")))
            if (entry.path().extension() == ".bin")
                names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> requests;
        for (const std::string& name : names)
            requests.push_back(ReadFile(name));
        return requests;
    }
    std::vector<std::string> RequestLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& request : Requests())
            lines.push_back(request.substr(0, request.find("\r\n")));
        return lines;
    }
};

} // namespace kvtest
