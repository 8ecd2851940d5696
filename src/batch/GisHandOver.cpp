#include "batch/GisHandOver.h"

#include "platform/Process.h"

namespace kelvorin {

std::filesystem::path ProgramBesideThisOne(std::string_view relative) {
    const std::filesystem::path folder = platform::RunningProgram().parent_path();
    if (folder.empty()) return {};
    // The system's path has no links, so ".." is its parent folder.
    return (folder / relative).lexically_normal();
}

std::vector<std::string> GisConverterArguments(const RunRequest& request, const std::vector<std::string>& files) {
    std::vector<std::string> arguments = {"kelvorin-convert",
                                          "--directory",
                                          request.workingDirectory.empty() ? "." : request.workingDirectory,
                                          "--mode",
                                          request.mode == ConversionMode::Merged ? "2" : "1",
                                          "--extension",
                                          request.extension,
                                          "--kanji",
                                          NameOf(request.kanji),
                                          "--format",
                                          NameOf(request.format),
                                          "--datum",
                                          NameOf(request.datum)};
    // The program stops its converter by closing the converter's standard
    // input; the system closes it too when the program ends in any way.
    arguments.emplace_back("--stop-when-input-closes");
    if (request.heights) arguments.emplace_back("--heights");
    if (request.strict) arguments.emplace_back("--strict");
    if (!request.reportPath.empty()) {
        arguments.emplace_back("--report");
        arguments.push_back(request.reportPath);
    }
    arguments.emplace_back("--");
    arguments.insert(arguments.end(), files.begin(), files.end());
    return arguments;
}

}  // namespace kelvorin
