// Fuzz target: an arbitrary tables template (Def/dxfhdr.txt) and an arbitrary
// merged-drawing piece (DXF/<name>.dfTmp), copied by the head writers and the
// piece append.
//
// Input layout: byte 0 chooses the head writer (bit 0: relative), whether
// the code page is declared (bit 1), and whether the head adds the line
// styles' linetypes (bit 2) and symbol blocks (bit 3) to the template; bytes
// 1-2 are the template's length, cut to what is left; the rest is the piece.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzFolder.h"
#include "dxf/DxfFrame.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 20;

// Every run works in a private folder holding Def and DXF, which the frame
// writers are given as their directory.
const std::string& Folder() {
    static const std::string& folder = []() -> const std::string& {
        const std::string& made = kelvorin::fuzz::PrivateFolder("kelvorin-fuzz-dxf-");
        std::error_code ec;
        if (!std::filesystem::create_directory(std::filesystem::path(made) / "Def", ec) ||
            !std::filesystem::create_directory(std::filesystem::path(made) / "DXF", ec))
            std::abort();
        return made;
    }();
    return folder;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvorin;
    if (size < 3 || size > kMaxInput) return 0;
    const std::string& work = Folder();
    const std::uint8_t options = data[0];
    std::size_t templateSize = static_cast<std::size_t>(data[1] | (data[2] << 8));
    data += 3;
    size -= 3;
    if (templateSize > size) templateSize = size;
    WriteFile(platform::MakePath(platform::MakePath(work, "Def"), "dxfhdr.txt"), data, templateSize);
    WriteFile(platform::MakePath(platform::MakePath(work, "DXF"), "piece.dfTmp"), data + templateSize, size - templateSize);

    DxfOutputState state;
    state.directory = work;
    state.declareCodepage = (options & 2) != 0;
    state.linetypes = (options & 4) != 0;
    state.blocks = (options & 8) != 0;
    state.blockCodes = {3509, 4444};
    platform::StringTextWriter out;
    SheetExtents extents{-1.5, 2.25, 1e20, -1e20};
    DxfHeaderStatus head = DxfHeaderStatus::kDxfHeaderWritten;
    if ((options & 1) != 0) {
        SetOutputOptions(state, 0, 0, 1, 500.0);
        SetRelativeFrame(state, extents.minX, extents.minY);
        head = WriteDxfHeaderRelative(state, out, extents);
    } else {
        head = WriteDxfHeader(state, out, extents);
    }
    // Both files were written just now, whatever their bytes: they are read
    // whole.
    if (head != DxfHeaderStatus::kDxfHeaderWritten ||
        AppendSheetBody(state, out, "piece") != SheetBodyStatus::kSheetBodyAppended)
        std::abort();
    WriteDxfTrailer(out);
    // Every line the frame writes ends with CR LF.
    const std::string& bytes = out.str();
    if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) std::abort();
    RemoveSheetBody(state, "piece");
    return 0;
}
