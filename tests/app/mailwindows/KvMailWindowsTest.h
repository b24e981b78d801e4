// What the tests of the mail windows share: message boxes answered as they come up, a mail page, an account made
// in code, and a scripted POP3 server that speaks exact ids.
#pragma once

#include "FrameEmail.h"
#include "KvBoxAnswerer.h"
#include "KvConfig.h"
#include "KvControlsTest.h"
#include "KvFrmGetMails.h"
#include "KvMsgDlgs.h"
#include "KvScriptedPeer.h"
#include "KvTestSupport.h"
#include "KvTreeView.h"

#include <QApplication>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// The mail page as the receive dialog sees it.
class FakeMailPage : public TKvMailFrameLink {
public:
    bool ListsInboxOf(const std::string& address) const override { return address == ListedInbox; }
    void AddReceivedMail(std::unique_ptr<TKvMimeObj> mail) override { Mails.push_back(std::move(mail)); }
    void SetReceiving(bool running) override
    {
        Receiving = running;
        ReceivingChanges.push_back(running);
    }

    std::string ListedInbox;
    std::vector<std::unique_ptr<TKvMimeObj>> Mails;
    bool Receiving = false;
    std::vector<bool> ReceivingChanges;
};

// A click on a node's row of the mail page's account tree, as a user makes it; a double click opens or closes it.
inline void ClickAccountNode(TFrameEmailManage* page, TKvTreeNode* node, bool twice = false)
{
    const TRect& r = node->ItemRect;
    const TPoint at(r.Left + 30, (r.Top + r.Bottom) / 2);
    if (twice)
        MouseDoubleClick(page->ttreemailAccount, at);
    else
        MouseClick(page->ttreemailAccount, at);
}

// The receive dialogs the mail page owns: one from its "收取" until the dialog is closed.
inline std::vector<TFrmGetMails*> ReceiveDialogsOf(TFrameEmailManage* page)
{
    std::vector<TFrmGetMails*> dialogs;
    for (int i = 0; i < page->ComponentCount(); ++i)
        if (auto* dialog = dynamic_cast<TFrmGetMails*>(page->Components(i))) dialogs.push_back(dialog);
    return dialogs;
}

// One mail account, as the settings hold it.
class TestAccount {
public:
    explicit TestAccount(const std::string& address = "bob@example.com")
    {
        Config = std::make_unique<TKvMailConfig>(doc_.append_child("MailConfigNode"));
        Config->SetEmailAddress(address);
        Config->SetPWD("pw");
        Config->SetPop3Server("127.0.0.1");
        Config->SetSMTPServer("127.0.0.1");
    }
    std::unique_ptr<TKvMailConfig> Config;

private:
    pugi::xml_document doc_;
};

// What the scripted POP3 server holds and does.
struct Pop3Script {
    std::vector<std::pair<std::string, std::string>> Messages;  // unique id and bytes, numbered from 1
    bool Pipelining = false;  // CAPA offers PIPELINING; the commands are still answered one by one
    bool RefuseLogin = false;
    bool RefuseUidl = false;
    std::set<int> RefusedRetr;
    std::string RetrRefusal = "-ERR Message not available";  // the reply to a refused RETR
    int StallRetr = 0;                // RETR of this message sends half of it, then nothing more
    int EndlessRetr = 0;              // RETR of this message sends lines without end, whatever it was listed with
    bool EndlessUidl = false;         // the listing of the ids never ends
    bool EndlessGreeting = false;     // the greeting is one line that never ends
    std::map<int, std::int64_t> Huge;  // message n is listed with this size, and RETR sends that much filler
    std::map<int, std::int64_t> Longer;  // message n is listed with its own size, but RETR sends this much filler
    std::function<void(int)> OnDele;  // runs on the server's thread when "DELE n" arrives, before the answer
    bool DropAtDele = false;          // "DELE n" closes the connection unanswered
};

// The message as it goes on the wire after "+OK": dot-stuffed lines and the "." line.
inline std::string Pop3Wire(const std::string& bytes)
{
    std::string wire;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        wire += (line.rfind('.', 0) == 0 ? "." : "") + line + "\r\n";
        start = end + 2;
    }
    return wire + ".\r\n";
}

// Sends the piece again and again, as fast as the client takes it, until it closes.
inline void SendWithoutEnd(PeerConnection& c, const std::string& piece)
{
    std::string block;
    while (block.size() < 65536) block += piece;
    while (c.Send(block)) {
    }
}

inline void ServePop3(PeerConnection& c, const Pop3Script& s)
{
    if (s.EndlessGreeting) {
        c.Send("+OK ");
        SendWithoutEnd(c, "x");
        return;
    }
    c.Send("+OK scripted POP3 ready\r\n");
    for (;;) {
        auto line = c.ReadLine();
        if (!line) return;
        const std::string& command = *line;
        const auto number = [&] { return std::atoi(command.c_str() + command.find(' ') + 1); };
        if (command == "CAPA") {
            c.Send(s.Pipelining ? "+OK\r\nUIDL\r\nPIPELINING\r\n.\r\n" : "-ERR no capabilities\r\n");
        } else if (command.rfind("USER ", 0) == 0) {
            c.Send("+OK\r\n");
        } else if (command.rfind("PASS ", 0) == 0) {
            if (s.RefuseLogin) {
                c.Send("-ERR [AUTH] Authentication failed.\r\n");
                return;
            }
            c.Send("+OK Logged in.\r\n");
        } else if (command == "LIST") {
            std::string reply = "+OK\r\n";
            for (std::size_t n = 0; n < s.Messages.size(); ++n) {
                const auto huge = s.Huge.find(static_cast<int>(n + 1));
                const std::int64_t size =
                    huge != s.Huge.end() ? huge->second : static_cast<std::int64_t>(s.Messages[n].second.size());
                reply += std::to_string(n + 1) + " " + std::to_string(size) + "\r\n";
            }
            c.Send(reply + ".\r\n");
        } else if (command == "UIDL") {
            if (s.RefuseUidl) {
                c.Send("-ERR UIDL not supported\r\n");
                continue;
            }
            if (s.EndlessUidl) {
                c.Send("+OK\r\n");
                SendWithoutEnd(c, "1 U1\r\n");
                return;
            }
            std::string reply = "+OK\r\n";
            for (std::size_t n = 0; n < s.Messages.size(); ++n)
                reply += std::to_string(n + 1) + " " + s.Messages[n].first + "\r\n";
            c.Send(reply + ".\r\n");
        } else if (command.rfind("RETR ", 0) == 0) {
            const int n = number();
            if (s.RefusedRetr.count(n) || n < 1 || n > static_cast<int>(s.Messages.size())) {
                c.Send(s.RetrRefusal + "\r\n");
            } else if (n == s.EndlessRetr) {
                c.Send("+OK\r\n");
                SendWithoutEnd(c, std::string(62, 'h') + "\r\n");
                return;
            } else if (s.Huge.count(n) || s.Longer.count(n)) {
                // Filler lines as fast as the client takes them, until the size or its close.
                const std::int64_t size = s.Huge.count(n) ? s.Huge.at(n) : s.Longer.at(n);
                std::string block;
                for (int i = 0; i < 1024; ++i) block += std::string(62, 'h') + "\r\n";
                bool open = c.Send("+OK\r\n");
                for (std::int64_t sent = 0; open && sent < size; sent += static_cast<std::int64_t>(block.size()))
                    open = c.Send(block);
                if (!open || !c.Send(".\r\n")) return;
            } else if (n == s.StallRetr) {
                const std::string wire = Pop3Wire(s.Messages[n - 1].second);
                c.Send("+OK\r\n" + wire.substr(0, wire.size() / 2));
                c.WaitClosed();
                return;
            } else {
                c.Send("+OK\r\n" + Pop3Wire(s.Messages[n - 1].second));
            }
        } else if (command.rfind("DELE ", 0) == 0) {
            if (s.OnDele) s.OnDele(number());
            if (s.DropAtDele) return;
            c.Send("+OK Marked to be deleted.\r\n");
        } else if (command == "QUIT") {
            c.Send("+OK Logging out.\r\n");
            return;
        } else {
            c.Send("-ERR Unknown command\r\n");
        }
    }
}

// A small message with a Chinese subject and body.
inline std::string TestMessage(int n)
{
    return "From: li@example.com\r\nTo: bob@example.com\r\nSubject: =?UTF-8?B?5oql5Lu3?= " + std::to_string(n) +
           "\r\nDate: Tue, 05 Mar 2024 14:07:0" + std::to_string(n % 10) +
           " +0800\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
           "\xe4\xbd\xa0\xe5\xa5\xbd " + std::to_string(n) + "\r\n.leading dot\r\n";
}

}  // namespace kvtest
