// Fuzz target for ConvertIntermediateToDxf: the input is a whole
// intermediate drawing file (ZavTmp). The options come from the input's size
// so that plain intermediate files serve as seeds unchanged: size % 3 picks
// the mode (1, 2, 3), bit 2 annotations as strokes, bit 3 symbols as strokes
// (no stroke data is loaded, so those branches write nothing), bit 4 a drawing
// at 1:500 for mode 3. The conversion runs in a private folder of this
// process under the system's temporary folder (TMPDIR: run-fuzzers.sh gives
// each target its own), with DXF/ and a small tables template in Def/.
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
#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateToDxf.h"

namespace {

namespace fs = std::filesystem;

// Larger inputs only repeat what smaller ones exercise, and cost time.
constexpr std::size_t kMaxInput = 1 << 20;

constexpr const char* kTemplate =
    "  0\r\nTABLE\r\n  2\r\nLTYPE\r\n 70\r\n1\r\n  0\r\nLTYPE\r\n  2\r\nCONTINUOUS\r\n 70\r\n0\r\n"
    "  0\r\nENDTAB\r\n  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n# end of the tables\r\n";

const fs::path& WorkFolder() {
    static const fs::path workFolder = [] {
        const fs::path made = kelvorin::fuzz::PrivateFolder("kelvorin-fuzz-intermediate-");
        fs::create_directory(made / "DXF");
        fs::create_directory(made / "Def");
        std::ofstream(made / "Def" / "dxfhdr.txt", std::ios::binary) << kTemplate;
        return made;
    }();
    return workFolder;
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
    const fs::path& folder = WorkFolder();
    const std::int32_t mode = static_cast<std::int32_t>(size % 3) + 1;
    const bool scaled = mode == 3 && (size & 16) != 0;
    kelvorin::SectionParserContext parser;
    parser.workFolder = folder.string();
    kelvorin::DxfOutputState dxfState;
    dxfState.directory = folder.string();
    kelvorin::SetOutputOptions(dxfState, (size & 4) != 0 ? 1 : 0, (size & 8) != 0 ? 1 : 0, scaled ? 1 : 0,
                               scaled ? 500.0 : 0.0);
    {
        std::ofstream out(folder / "ZavTmp", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    kelvorin::SheetExtents extents;
    const kelvorin::IntermediateStatus status = kelvorin::ConvertIntermediateToDxf(parser, dxfState, mode, "S", &extents);
    const fs::path output = folder / "DXF" / (mode == 2 ? "S.dfTmp" : "S.DXF");

    if (status != kelvorin::IntermediateStatus::kIntermediateConverted && status != kelvorin::IntermediateStatus::kIntermediateMalformedEntry &&
        status != kelvorin::IntermediateStatus::kIntermediateNothingToDraw)
        Fail("unexpected status", status);
    for (const char* work : {"PntWrk.bin", "LinWrk.bin", "TfgWrk.bin"}) {
        if (fs::exists(folder / work)) Fail("work file left behind", status);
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
    fs::remove(folder / "ZavTmp", ec);
    return 0;
}
