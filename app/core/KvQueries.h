// Statement texts that pages share with the shipped database.
#pragma once

namespace KvQueries {
// The contacts with the text of their sex; "未知" for the unknown sex the contact dialog offers.
inline constexpr const char* ContactsWithSex =
    "select *,case sex when 0 then '男' when 1 then '女' else '未知' end as Sex_1 from KVT0_Contact";
}  // namespace KvQueries
