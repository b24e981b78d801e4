// TKvParseAhead: parses received messages on a few threads of its own while the download goes on, and hands each
// result to the main thread in the order the messages were given. A receive is bound by the parse (a 20 KB message
// takes about as long to parse as five take to download), so parses run side by side and the POP3 worker never
// waits for one.
//
// Use (main thread):
//   TKvParseAhead parses([](TKvParsedMail& m) { /* main thread, in order: store m.Bytes, m.Mail */ });
//   parses.Add(mailNo, std::move(bytes));
//
// Freeing it stops the parses that have not begun and waits for those under way; their results are dropped.
#pragma once

#include "KvEmailCommon.h"

#include <functional>
#include <memory>
#include <string>

struct TKvParsedMail {
    int MailNo = 0;
    std::string Bytes;                // the message as downloaded
    std::unique_ptr<TKvMimeObj> Mail; // the parse; null when it failed
    std::string Error;                // why it failed
};

class TKvParseAhead {
public:
    using TDone = std::function<void(TKvParsedMail& parsed)>;

    // threads 0: up to four, one fewer than the machine has cores.
    explicit TKvParseAhead(TDone done, int threads = 0);
    ~TKvParseAhead();
    TKvParseAhead(const TKvParseAhead&) = delete;
    TKvParseAhead& operator=(const TKvParseAhead&) = delete;

    void Add(int mailNo, std::string bytes);
    // Messages given and not yet handed back.
    int Pending() const;

private:
    struct TState;
    std::shared_ptr<TState> state_;
};
