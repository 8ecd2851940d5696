// Fuzz target for the DM reader: the input is a whole DM file. The options
// come from the input's size so that plain DM files serve as seeds unchanged:
// bit 0 picks the kanji code (JIS or Shift JIS), bits 1-2 the scale override
// (none, 1, 999, 500). Each input is read twice, the second time writing
// the element work file as well: status and intermediate file must be the
// same. Files live in a private temporary folder of this process.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "FuzzFolder.h"
#include "dm/DmReader.h"
#include "dm/DmRecords.h"

namespace {

// Larger inputs only repeat what smaller ones exercise, and cost time.
constexpr std::size_t kMaxInput = 1 << 20;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return -1;
    static const std::int16_t kOverrides[4] = {0, 1, 999, 500};
    const std::int16_t kanjiCode = static_cast<std::int16_t>(size & 1);
    const std::int16_t scaleOverride = kOverrides[(size >> 1) & 3];

    const std::filesystem::path folder = kelvorin::fuzz::PrivateFolder("kelvorin-fuzz-dm-");
    const std::filesystem::path dmPath = folder / "input.dm";
    const std::filesystem::path outPath = folder / "ZavTmp";
    {
        std::ofstream out(dmPath, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const kelvorin::dm::DmStatus result = kelvorin::ConvertDmToIntermediate(
        dmPath.string().c_str(), outPath.string().c_str(), kanjiCode, scaleOverride);
    const int status = kelvorin::dm::DmStatusNumber(result);
    const bool known = status == 0 || (status <= -2 && status >= -13);
    const std::string written = ReadAll(outPath);
    const bool endsWithEofLine = written.size() >= 7 && written.compare(written.size() - 7, 7, "\r\nEOF\r\n") == 0;
    const bool startsWithSummary = written.compare(0, 9, "SUMMARY\r\n") == 0;
    // A complete conversion is the SUMMARY entry up to the EOF line; one that
    // fails before the SUMMARY entry leaves the intermediate file empty, one
    // that fails later keeps the SUMMARY entry. (A failed conversion may end
    // with an annotation text "EOF", so its end is not checked.)
    const bool beforeSummary = status == -3 || status == -4 || status == -5;
    const bool afterSummary = status == 0 || status <= -6;
    if (!known || (status == 0 && !endsWithEofLine) || (beforeSummary && !written.empty()) ||
        (known && afterSummary && !startsWithSummary)) {
        std::fprintf(stderr, "status %d (%s), %zu bytes written\n", status, kelvorin::dm::DmStatusText(result),
                     written.size());
        std::abort();
    }
    const std::filesystem::path elementPath = folder / "ElmWrk.bin";
    const kelvorin::dm::DmStatus withInfo =
        kelvorin::ConvertDmWithElementInfo(dmPath.string().c_str(), outPath.string().c_str(),
                                           elementPath.string().c_str(), kanjiCode, scaleOverride);
    if (withInfo != result || ReadAll(outPath) != written) {
        std::fprintf(stderr, "with the element information: status %d, the intermediate file %s\n",
                     kelvorin::dm::DmStatusNumber(withInfo), ReadAll(outPath) == written ? "the same" : "differs");
        std::abort();
    }
    std::error_code ec;
    std::filesystem::remove(outPath, ec);
    std::filesystem::remove(elementPath, ec);
    std::filesystem::remove(dmPath, ec);
    return 0;
}
