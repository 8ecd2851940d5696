// Fuzz target for ConvertIntermediateToDxf: the input is a whole
// intermediate drawing file (ZavTmp). The options come from the input's size
// so that plain intermediate files serve as seeds unchanged: size % 3 picks
// the mode (1, 2, 3), bit 2 annotations as strokes, bit 3 symbols as strokes
// (no stroke data is loaded, so those branches write nothing), bit 4 a drawing
// at 1:500 for mode 3. The conversion runs in a temporary folder of this
// process (below the current directory) with DXF/ and a small tables
// template in Def/.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateToDxf.h"

namespace {

namespace fs = std::filesystem;

// Larger inputs only repeat what smaller ones exercise, and cost time.
constexpr std::size_t kMaxInput = 1 << 20;

constexpr const char* kTemplate =
    "  0\r\nTABLE\r\n  2\r\nLTYPE\r\n 70\r\n1\r\n  0\r\nLTYPE\r\n  2\r\nCONTINUOUS\r\n 70\r\n0\r\n"
    "  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n# end of the tables\r\n";

fs::path workFolder;

void RemoveWorkFolder() {
    std::error_code ec;
    fs::current_path(workFolder.parent_path(), ec);
    fs::remove_all(workFolder, ec);
}

void EnterWorkFolder() {
    static const bool entered = [] {
        // Below the directory the fuzzer starts in: libFuzzer may end the
        // process without running exit handlers, and what is left then stays
        // in the fuzzer's own run folder.
        const fs::path base = fs::current_path();
        for (unsigned attempt = 0;; ++attempt) {
            const fs::path candidate = base / ("kelvorin-fuzz-intermediate-" +
                                               std::to_string(static_cast<unsigned long>(std::rand())) + "-" +
                                               std::to_string(attempt));
            std::error_code ec;
            if (!fs::create_directory(candidate, ec)) continue;
            fs::create_directory(candidate / "DXF");
            fs::create_directory(candidate / "Def");
            std::ofstream(candidate / "Def" / "dxfhdr.txt", std::ios::binary) << kTemplate;
            fs::current_path(candidate);
            workFolder = candidate;
            std::atexit(RemoveWorkFolder);
            return true;
        }
    }();
    (void)entered;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

[[noreturn]] void Fail(const char* what, kelvorin::IntermediateStatus status) {
    std::fprintf(stderr, "%s (status %d: %s)\n", what, kelvorin::IntermediateStatusNumber(status),
                 kelvorin::DescribeIntermediateStatus(status));
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return -1;
    EnterWorkFolder();
    const std::int32_t mode = static_cast<std::int32_t>(size % 3) + 1;
    const bool scaled = mode == 3 && (size & 16) != 0;
    kelvorin::SectionParserContext parser;
    kelvorin::DxfOutputState dxfState;
    kelvorin::SetOutputOptions(dxfState, (size & 4) != 0 ? 1 : 0, (size & 8) != 0 ? 1 : 0, scaled ? 1 : 0,
                               scaled ? 500.0 : 0.0);
    {
        std::ofstream out("ZavTmp", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    kelvorin::SheetExtents extents;
    const kelvorin::IntermediateStatus status = kelvorin::ConvertIntermediateToDxf(parser, dxfState, mode, "S", &extents);
    const fs::path output = mode == 2 ? fs::path("DXF") / "S.dfTmp" : fs::path("DXF") / "S.DXF";

    if (status != kelvorin::IntermediateStatus::kIntermediateConverted && status != kelvorin::IntermediateStatus::kIntermediateMalformedEntry &&
        status != kelvorin::IntermediateStatus::kIntermediateNothingToDraw)
        Fail("unexpected status", status);
    for (const char* work : {"PntWrk.bin", "LinWrk.bin", "TfgWrk.bin"}) {
        if (fs::exists(work)) Fail("work file left behind", status);
    }
    if (status == kelvorin::IntermediateStatus::kIntermediateConverted) {
        const std::string dxf = ReadAll(output);
        if (mode != 2 && (dxf.rfind("  0\r\nSECTION\r\n  2\r\nHEADER\r\n", 0) != 0 ||
                          !EndsWith(dxf, "  0\r\nENDSEC\r\n  0\r\nEOF\r\n"))) {
            Fail("output without its frame", status);
        }
        // Every line ends with CR LF, and no value holds a line end of its own.
        for (std::size_t i = 0; i < dxf.size(); ++i) {
            const bool crWithoutLf = dxf[i] == '\r' && (i + 1 == dxf.size() || dxf[i + 1] != '\n');
            const bool lfWithoutCr = dxf[i] == '\n' && (i == 0 || dxf[i - 1] != '\r');
            if (crWithoutLf || lfWithoutCr) Fail("output with a broken line end", status);
        }
    } else if (fs::exists(output)) {
        Fail("output written for a failed conversion", status);
    }
    std::error_code ec;
    fs::remove(output, ec);
    fs::remove("ZavTmp", ec);
    return 0;
}
