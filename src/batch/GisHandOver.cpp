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
    // Each value is joined to its option, so that one that begins with "-"
    // (an extension "-x") is never taken for an option or a missing value.
    const auto valued = [](const char* option, const std::string& value) { return std::string(option) + "=" + value; };
    std::vector<std::string> arguments = {
        "kelvorin-convert",
        valued("--directory", request.workingDirectory.empty() ? "." : request.workingDirectory),
        valued("--mode", request.mode == ConversionMode::Merged ? "2" : "1"),
        valued("--extension", request.extension),
        valued("--kanji", NameOf(request.kanji)),
        valued("--format", NameOf(request.format)),
        valued("--datum", NameOf(request.datum))};
    // The program stops its converter by closing the converter's standard
    // input; the system closes it too when the program ends in any way.
    arguments.emplace_back("--stop-when-input-closes");
    if (request.heights) arguments.emplace_back("--heights");
    if (request.strict) arguments.emplace_back("--strict");
    if (!request.reportPath.empty()) arguments.push_back(valued("--report", request.reportPath));
    arguments.emplace_back("--");
    arguments.insert(arguments.end(), files.begin(), files.end());
    return arguments;
}

}  // namespace kelvorin
