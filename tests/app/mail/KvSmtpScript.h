// A small SMTP server for the scripted peer: EHLO with AUTH PLAIN and SIZE, AUTH accepted or refused, RCPT refused
// for listed addresses, and the misbehaviour a real server will not show on request (a stall inside DATA, a close
// after some messages, an answer held until the test lets it go).
#pragma once

#include "KvScriptedPeer.h"

#include <atomic>
#include <functional>
#include <set>
#include <string>

namespace kvtest {

struct SmtpScript {
    std::set<std::string> refused;  // RCPT addresses answered 550
    int closeAfterMessages = 0;     // the server closes the connection after this many messages (0: never)
    std::set<int> stallInData;      // on these connections (by index) the server takes the text and keeps its reply
    std::string authReply = "235 2.7.0 Authentication successful";  // a 5xx refuses the login
    std::atomic<int>* stalled = nullptr;  // counts the stalls begun (the whole text taken), when set
    // Runs with a message as received before the server answers its end (a test may hold the answer there).
    std::function<void(const std::string& message)> beforeQueued;
};

inline void ServeSmtp(PeerConnection& c, const SmtpScript& script)
{
    c.Send("220 scripted ESMTP\r\n");
    int messages = 0;
    for (;;) {
        auto line = c.ReadLine();
        if (!line) return;
        const std::string command = line->substr(0, 4);
        if (command == "EHLO") {
            c.Send("250-scripted\r\n250-AUTH PLAIN\r\n250 SIZE 1000000\r\n");
        } else if (command == "AUTH") {
            c.Send(script.authReply + "\r\n");
        } else if (command == "MAIL" || command == "RSET") {
            c.Send("250 2.1.0 Ok\r\n");
        } else if (command == "RCPT") {
            const std::string address = line->substr(line->find('<') + 1, line->find('>') - line->find('<') - 1);
            c.Send(script.refused.count(address) ? "550 5.1.1 <" + address + ">: Recipient address rejected\r\n"
                                                 : std::string("250 2.1.5 Ok\r\n"));
        } else if (command == "DATA") {
            c.Send("354 End data with <CR><LF>.<CR><LF>\r\n");
            if (script.stallInData.count(c.Index())) {
                if (!c.ReadUntil("\r\n.\r\n")) return;
                if (script.stalled) ++*script.stalled;
                c.WaitClosed();
                return;
            }
            const auto message = c.ReadUntil("\r\n.\r\n");
            if (!message) return;
            if (script.beforeQueued) script.beforeQueued(*message);
            c.Send("250 2.0.0 Ok: queued\r\n");
            if (++messages == script.closeAfterMessages) {
                c.Close();
                return;
            }
        } else if (command == "QUIT") {
            c.Send("221 Bye\r\n");
            return;
        } else {
            c.Send("502 5.5.2 Error: command not recognized\r\n");
        }
    }
}

// How often what occurs in text.
inline int Occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace kvtest
