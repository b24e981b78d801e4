// Builds the HTML form of a 5 MB message: ten pictures of 260 KB referenced from the HTML (one of them twice),
// music, a background picture and a 1 MB attachment, with the real clock and its boundary waits.
#include "KvMailBuilder.h"
#include "KvTestSupport.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>

namespace {

std::string NoiseBytes(std::size_t size, unsigned seed, std::string_view head)
{
    std::mt19937 random(seed);
    std::string bytes(head);
    bytes.reserve(size);
    while (bytes.size() < size) bytes += static_cast<char>(random() & 0xFF);
    return bytes;
}

void BM_BuildFiveMegabyteHtmlMessage(benchmark::State& state)
{
    kvtest::TempDir folder;
    const std::string pngHead("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    TKvMailDraft draft;
    draft.From = "张三 <zhang@example.com>";
    draft.Subject = "季度报价 镕";
    draft.To = {"wang@example.com", "li@example.com"};
    draft.CC = {"boss@example.com"};
    draft.HtmlText = "<html>\n<head>\n<title>报价</title>\n</head>\n<body>\n";
    for (int i = 0; i < 10; ++i) {
        const std::string path = folder.File("picture" + std::to_string(i) + ".png");
        kvtest::WriteFile(path, NoiseBytes(260 * 1024, static_cast<unsigned>(i), pngHead));
        draft.HtmlText += "<p>第 " + std::to_string(i) + " 项，王镕：<img src=\"" + path + "\"></p>\n";
    }
    draft.HtmlText += "<p><img src=\"file://" + folder.File("picture0.png") + "\"></p>\n</body>\n</html>\n";
    draft.BodyText = "第 0 项到第 9 项，王镕。";
    draft.MusicFile = folder.File("song.mp3");
    kvtest::WriteFile(draft.MusicFile, NoiseBytes(64 * 1024, 99, "ID3"));
    draft.BackgroundFile = folder.File("bg.gif");
    kvtest::WriteFile(draft.BackgroundFile, NoiseBytes(16 * 1024, 98, "GIF89a"));
    draft.Attachments = {folder.File("报价单.pdf")};
    kvtest::WriteFile(draft.Attachments[0], NoiseBytes(1000 * 1024, 97, "%PDF-1.4\n"));

    TKvMailBuilder builder;
    std::int64_t size = 0;
    for (auto _ : state) {
        TKvBuiltMessage message = builder.BuildHtmlMessage(draft);
        size = message.Size;
        benchmark::DoNotOptimize(message.Lines.data());
    }
    state.counters["message_MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_BuildFiveMegabyteHtmlMessage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
