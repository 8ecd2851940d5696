// Whole-pipeline benchmark: converts each DM file named on the command line
// from DM to DXF (mode 1, annotations as TEXT, symbols as POINT) and
// reports, per file, the time of each stage and of the whole conversion,
// the floor (a plain buffered write of as many bytes as the DXF file has)
// and the process's peak resident memory. Every figure is the best of three
// runs. Files are run in the order given, so the peak memory after a small
// file is measured before a larger one can raise it.
//
// usage: bench_pipeline TEMPLATE DMFILE...   (TEMPLATE: data/Def/dxfhdr.txt)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "PeakMemory.h"
#include "dm/DmReader.h"
#include "dxf/DxfFrame.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/SectionParser.h"
#include "intermediate/WorkFileReplay.h"
#include "platform/BinaryFile.h"
#include "platform/Format.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kelvorin::platform::BinaryFile;
using kelvorin::platform::FixedString;

constexpr int kRepeats = 3;
constexpr std::size_t kBlock = 1 << 16;
// The DM reader's JIS setting: the generated sheets carry JIS-coded texts.
constexpr std::int16_t kJis = 0;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double PeakRssMiB() {
    return static_cast<double>(kelvorin::bench::PeakResidentKiB()) / 1024.0;
}

// Writes `bytes` bytes in 64 KiB blocks through a buffered stream.
bool PlainWrite(const std::string& path, long long bytes) {
    static const std::vector<char> block(kBlock, 'x');
    BinaryFile out;
    if (!out.open(path, BinaryFile::Mode::Write)) return false;
    for (long long left = bytes; left > 0; left -= static_cast<long long>(kBlock)) {
        const auto n = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(kBlock)));
        if (!out.write(block.data(), n)) return false;
    }
    return out.close();
}

struct StageTimes {
    double reader = 1e300;
    double parser = 1e300;
    double replay = 1e300;
    double whole = 1e300;
};

void Print(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

std::string Column(std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: bench_pipeline TEMPLATE DMFILE...\n", stderr);
        return 2;
    }
    const fs::path work = fs::temp_directory_path() / "kelvorin-bench-pipeline";
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work / "DXF");
    fs::create_directories(work / "Def");
    fs::copy_file(argv[1], work / "Def" / "dxfhdr.txt", ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot be copied\n", argv[1]);
        return 1;
    }
    std::vector<fs::path> inputs;
    for (int i = 2; i < argc; ++i) inputs.push_back(fs::absolute(argv[i]));
    fs::current_path(work);
    kelvorin::SectionParserContext parser;
    kelvorin::DxfOutputState dxfState;
    kelvorin::SetOutputOptions(dxfState, 0, 0, 0, 0.0);

    Print("file                 DM MB  DXF MB  reader s  parser s  replay s  whole s  floor s  ratio  peak RSS MiB");
    for (const fs::path& dm : inputs) {
        const std::string dmName = dm.string();
        const auto inputBytes = static_cast<long long>(fs::file_size(dm, ec));
        if (ec) {
            std::fprintf(stderr, "%s: cannot be read\n", dmName.c_str());
            return 1;
        }
        const std::string base = dm.stem().string();
        const fs::path dxf = fs::path("DXF") / (base + ".DXF");
        StageTimes best;
        for (int r = 0; r < kRepeats; ++r) {
            const auto t0 = Clock::now();
            const kelvorin::dm::DmStatus dmStatus = kelvorin::ConvertDmToIntermediate(dmName.c_str(), "ZavTmp", kJis, 0);
            const auto t1 = Clock::now();
            kelvorin::SheetExtents extents;
            const kelvorin::IntermediateStatus parsed = kelvorin::ParseIntermediateFile(parser, "ZavTmp", &extents);
            const auto t2 = Clock::now();
            const kelvorin::IntermediateStatus written = parsed == kelvorin::IntermediateStatus::kIntermediateConverted
                                                             ? kelvorin::WriteSheetOutput(parser, dxfState, 1, base.c_str())
                                                             : parsed;
            const auto t3 = Clock::now();
            fs::remove("ZavTmp", ec);
            if (dmStatus != kelvorin::dm::DmStatus::kDmOk || written != kelvorin::IntermediateStatus::kIntermediateConverted) {
                std::fprintf(stderr, "%s: DM reader %d, DXF conversion %d (%s)\n", dmName.c_str(),
                             kelvorin::dm::DmStatusNumber(dmStatus), kelvorin::IntermediateStatusNumber(written),
                             kelvorin::DescribeIntermediateStatus(written));
                return 1;
            }
            best.reader = std::min(best.reader, Seconds(t0, t1));
            best.parser = std::min(best.parser, Seconds(t1, t2));
            best.replay = std::min(best.replay, Seconds(t2, t3));
            best.whole = std::min(best.whole, Seconds(t0, t3));
        }
        const double peak = PeakRssMiB();
        const auto dxfBytes = static_cast<long long>(fs::file_size(dxf, ec));
        double floor = 1e300;
        for (int r = 0; r < kRepeats; ++r) {
            const auto t0 = Clock::now();
            if (!PlainWrite("floor.out", dxfBytes)) {
                std::fprintf(stderr, "floor measurement failed\n");
                return 1;
            }
            floor = std::min(floor, Seconds(t0, Clock::now()));
        }
        fs::remove("floor.out", ec);
        fs::remove(dxf, ec);
        Print(Column(dm.filename().string(), 18) + FixedString(static_cast<double>(inputBytes) / 1e6, 1, 8) +
              FixedString(static_cast<double>(dxfBytes) / 1e6, 1, 8) + FixedString(best.reader, 3, 10) +
              FixedString(best.parser, 3, 10) + FixedString(best.replay, 3, 10) + FixedString(best.whole, 3, 9) +
              FixedString(floor, 3, 9) + FixedString(best.whole / floor, 1, 7) + FixedString(peak, 1, 14));
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(work, ec);
    return 0;
}
