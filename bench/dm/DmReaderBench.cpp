// DM reader benchmark: converts each DM file named on the command line to an
// intermediate file and reports, per file, the reader's time and throughput,
// the floor (a plain buffered read of the input plus a plain buffered write of
// as many bytes as the intermediate file has) and the process's peak resident
// memory after the conversion. Files are run in the order given, so peak
// memory after a small file is measured before a larger one can raise it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PeakMemory.h"
#include "dm/DmReader.h"
#include "dm/DmRecords.h"
#include "platform/BinaryFile.h"
#include "platform/Format.h"

namespace {

using Clock = std::chrono::steady_clock;
using kelvorin::platform::BinaryFile;
using kelvorin::platform::FixedString;
using kelvorin::platform::IntString;

constexpr int kRepeats = 3;
constexpr std::size_t kBlock = 1 << 16;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Reads the whole input and writes outputBytes bytes, both through buffered
// streams in blocks; returns false when a file cannot be used.
bool Floor(const std::string& input, const std::string& output, long long outputBytes) {
    static std::vector<char> block(kBlock);
    BinaryFile in;
    if (!in.open(input, BinaryFile::Mode::Read)) return false;
    long long size = in.size();
    for (long long left = size; left > 0; left -= static_cast<long long>(kBlock)) {
        std::size_t n = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(kBlock)));
        if (!in.read(block.data(), n)) return false;
    }
    in.close();
    BinaryFile out;
    if (!out.open(output, BinaryFile::Mode::Write)) return false;
    for (long long left = outputBytes; left > 0; left -= static_cast<long long>(kBlock)) {
        std::size_t n = static_cast<std::size_t>(std::min<long long>(left, static_cast<long long>(kBlock)));
        if (!out.write(block.data(), n)) return false;
    }
    return out.close();
}

void Print(const std::string& line) { std::fputs((line + "\n").c_str(), stdout); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: bench_dm_reader DMFILE...\n", stderr);
        return 2;
    }
    const std::filesystem::path work = std::filesystem::temp_directory_path() / "kelvorin-bench-dm";
    std::filesystem::create_directories(work);
    const std::string zav = (work / "ZavTmp").string();
    const std::string floorOut = (work / "floor.out").string();

    Print("file                      input MB  output MB  reader s   MB/s  floor s  ratio  peak RSS MiB");
    for (int i = 1; i < argc; ++i) {
        const std::string dm = argv[i];
        std::error_code ec;
        const auto inputBytes = static_cast<long long>(std::filesystem::file_size(dm, ec));
        if (ec) {
            std::fprintf(stderr, "%s: cannot be read\n", dm.c_str());
            return 1;
        }
        double reader = 1e300;
        for (int r = 0; r < kRepeats; ++r) {
            auto t0 = Clock::now();
            const kelvorin::dm::DmStatus status = kelvorin::ConvertDmToIntermediate(dm.c_str(), zav.c_str(), 1, 0);
            auto t1 = Clock::now();
            if (status != kelvorin::dm::DmStatus::kDmOk) {
                std::fprintf(stderr, "%s: %s\n", dm.c_str(), kelvorin::dm::DmStatusText(status));
                return 1;
            }
            reader = std::min(reader, Seconds(t0, t1));
        }
        const long peak = kelvorin::bench::PeakResidentKiB();
        const auto outputBytes = static_cast<long long>(std::filesystem::file_size(zav, ec));
        double floor = 1e300;
        for (int r = 0; r < kRepeats; ++r) {
            auto t0 = Clock::now();
            if (!Floor(dm, floorOut, outputBytes)) {
                std::fprintf(stderr, "%s: floor measurement failed\n", dm.c_str());
                return 1;
            }
            floor = std::min(floor, Seconds(t0, Clock::now()));
        }
        std::string name = std::filesystem::path(dm).filename().string();
        name.resize(std::max<std::size_t>(name.size(), 24), ' ');
        const double mb = static_cast<double>(inputBytes) / 1e6;
        Print(name + FixedString(mb, 1, 10) + FixedString(static_cast<double>(outputBytes) / 1e6, 1, 11) +
              FixedString(reader, 3, 10) + FixedString(mb / reader, 0, 7) + FixedString(floor, 3, 9) +
              FixedString(reader / floor, 1, 7) + FixedString(static_cast<double>(peak) / 1024.0, 1, 14));
    }
    std::filesystem::remove_all(work);
    return 0;
}
