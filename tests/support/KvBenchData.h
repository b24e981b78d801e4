// What the benchmarks share: the process's memory figures and a lead table of many rows. Link kvplatform_data.
#pragma once

#include <fstream>
#include <functional>
#include <string>

#include "UniConnection.h"

namespace kvtest {

// A figure of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); 0 when it is not there.
inline long StatusKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::stol(line.substr(key.size() + 1));
    return 0;
}

// Inserts Count leads in one transaction: lead I is company number Number(I) ("深圳市第N贸易有限公司" with its
// initials, address and phone number after N) in region Region(I), from source I mod 3.
inline void InsertLeads(TUniConnection& db, int count, const std::function<int(int)>& number,
                        const std::function<std::string(int)>& region)
{
    db.ExecuteDirect("begin");
    TLiteStatement insert(db.Lite(), "insert into KvT1_SjSC (CompName, PYM, SjSource, Address, Yb, PhoneNum, "
                                     "Remark, QH, Status) values (?, ?, ?, ?, ?, ?, ?, ?, 0)");
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(number(i));
        insert.BindAll({"深圳市第" + n + "贸易有限公司", "SZSD" + n + "MYYXGS", std::int64_t(i % 3),
                        "广东省深圳市南山区科技园" + n + "号", std::string("518000"), "0755-8" + n,
                        std::string("网络搜索"), region(i)});
        insert.Step();
        insert.Reset();
    }
    db.ExecuteDirect("commit");
}

}  // namespace kvtest
