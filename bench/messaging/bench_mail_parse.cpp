// Parses 5,000 generated received messages (plain, alternative, related with inline pictures, mixed with
// attachments, GBK and UTF-8) into records, unpacked parts and preview pages in a temporary view folder.
#include "Codecs.h"
#include "KvEmailCommon.h"
#include "KvHtmlParser.h"
#include "KvTestSupport.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Message(i) picks one of four shapes by i % 4, so each shape is parsed 1250 times per iteration.
constexpr int kMessages = 5000;

// From is a UTF-8 base64 encoded word, while Subject holds GBK bytes in an encoded word labelled
// gb2312. The date comes from i: i = 3725 gives day 2, time 01:02:05. The trailing blank line ends
// the header.
std::string Header(int i, const std::string& contentType)
{
    char date[64];
    std::snprintf(date, sizeof date, "Date: Mon, %d Mar 2009 %02d:%02d:%02d +0800\r\n", 1 + i % 28, i / 3600 % 24,
                  i / 60 % 60, i % 60);
    return "From: =?utf-8?B?" + kv::EncodeBase64("客户 " + std::to_string(i)) + "?= <c" + std::to_string(i) +
           "@example.cn>\r\nTo: sales@example.com\r\nSubject: =?gb2312?B?" +
           kv::EncodeBase64(kv::Utf8ToGbk("订单确认 第" + std::to_string(i) + "号")) + "?=\r\n" + date +
           "MIME-Version: 1.0\r\nContent-Type: " + contentType + "\r\n\r\n";
}

// The img's cid:logo<i>@quill matches the Content-ID given to the picture part in shape 2; the
// other shapes carry the same reference with no part behind it.
std::string HtmlBody(int i)
{
    std::string html = "<html><body><p>尊敬的客户 " + std::to_string(i) + "：</p><table border=1>";
    for (int row = 0; row < 8; ++row)
        html += "<tr><td>产品 " + std::to_string(row) + "</td><td>" + std::to_string(row * 17 + i) + " 元</td></tr>";
    return html + "</table><img src=\"cid:logo" + std::to_string(i) + "@quill\"></body></html>";
}

std::string Message(int i)
{
    // Filler of 600 and 4000 raw bytes, base64-encoded again on every call.
    const std::string picture = kv::EncodeBase64(std::string(600, '\x5A'));
    const std::string attachment = kv::EncodeBase64(std::string(4000, '\x11'));
    std::string text = "您好，附件是第 " + std::to_string(i) + " 号订单。\r\n谢谢！\r\n";
    // Shapes: 0 is plain GBK text; 1 is alternative, plain plus quoted-printable HTML; 2 is
    // related, base64 GBK HTML plus an inline PNG; 3 is mixed, HTML plus a base64 PDF attachment.
    switch (i % 4) {
    case 0:
        return Header(i, "text/plain; charset=gb2312") + kv::Utf8ToGbk(text);
    case 1:
        return Header(i, "multipart/alternative; boundary=\"a\"") +
               "--a\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + text +
               "--a\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" +
               kv::EncodeQuotedPrintable(HtmlBody(i)) + "\r\n--a--\r\n";
    case 2:
        return Header(i, "multipart/related; boundary=\"r\"") +
               "--r\r\nContent-Type: text/html; charset=gb2312\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
               kv::EncodeBase64(kv::Utf8ToGbk(HtmlBody(i))) +
               "\r\n--r\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-Transfer-Encoding: base64\r\n"
               "Content-ID: <logo" + std::to_string(i) + "@quill>\r\n\r\n" + picture + "\r\n--r--\r\n";
    default:
        return Header(i, "multipart/mixed; boundary=\"m\"") +
               "--m\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + HtmlBody(i) +
               "\r\n--m\r\nContent-Type: application/pdf; name=\"order" + std::to_string(i) +
               ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + attachment + "\r\n--m--\r\n";
    }
}

void BM_ParseReceivedMessages(benchmark::State& state)
{
    kvtest::TempDir temp;
    // The cache location points into the temporary folder for the whole run and is unset at the
    // end; the Quillmate subfolder under it is removed before each iteration.
    setenv("XDG_CACHE_HOME", temp.Path().c_str(), 1);
    std::vector<std::string> messages;
    std::size_t bytes = 0;
    // All messages are generated before timing starts, and their total size feeds the bytes
    // reported.
    for (int i = 0; i < kMessages; ++i) {
        messages.push_back(Message(i));
        bytes += messages.back().size();
    }
    // One content-id map is shared by every message and every iteration.
    TKvContentIdMap contentIds;
    for (auto _ : state) {
        state.PauseTiming();
        // The removal is untimed, so every iteration writes into an emptied folder.
        std::filesystem::remove_all(temp.Path() + "/Quillmate");
        state.ResumeTiming();
        for (const std::string& message : messages) {
            TKvMimeObj mime;
            LoadMailFromBytes(mime, message, contentIds);
            benchmark::DoNotOptimize(mime.HtmlFile);
        }
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    unsetenv("XDG_CACHE_HOME");
}
BENCHMARK(BM_ParseReceivedMessages)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration parses the fixture page again and reads every table's text and cell (0, row) of
// each of its rows.
void BM_ReadResultPageTables(benchmark::State& state)
{
    std::string page = kvtest::ReadFile(kvtest::SourceDir() + "/tests/messaging/fixtures/html/result-page.html");
    for (auto _ : state) {
        TKvHtmlParser parser;
        parser.LoadFromString(page);
        for (int i = 0; i < parser.Tables.GetCount(); ++i) {
            TKvWebTable* table = parser.Tables.GetTable(i);
            benchmark::DoNotOptimize(table->GetText());
            for (int row = 0; row < table->GetRowCount(); ++row) benchmark::DoNotOptimize(table->GetCellText(0, row));
        }
    }
}
BENCHMARK(BM_ReadResultPageTables)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
