// Stands in for the socket library's client base (TSynaClient): the connection settings of a protocol client.
#pragma once

#include <string>

namespace kv {

class TSynaClient {
public:
    virtual ~TSynaClient() = default;

    // Each setter stores its value as given, with no check of form or range, and each getter
    // returns a reference to the stored field.
    const std::string& TargetHost() const { return targetHost_; }
    void SetTargetHost(const std::string& v) { targetHost_ = v; }
    const std::string& TargetPort() const { return targetPort_; }
    void SetTargetPort(const std::string& v) { targetPort_ = v; }
    const std::string& IPInterface() const { return ipInterface_; }
    void SetIPInterface(const std::string& v) { ipInterface_ = v; }
    int Timeout() const { return timeout_; }  // milliseconds
    void SetTimeout(int ms) { timeout_ = ms; }
    const std::string& UserName() const { return userName_; }
    void SetUserName(const std::string& v) { userName_ = v; }
    const std::string& Password() const { return password_; }
    void SetPassword(const std::string& v) { password_ = v; }

protected:
    std::string targetHost_ = "127.0.0.1";
    // The port is held as text, like the host, so it is set and read as a string rather than a
    // number.
    std::string targetPort_ = "0";
    std::string ipInterface_ = "0.0.0.0";
    // The time-out starts at 5000 ms, that is five seconds, until SetTimeout changes it.
    int timeout_ = 5000;
    // Both credentials start empty.
    std::string userName_;
    std::string password_;
};

}  // namespace kv
