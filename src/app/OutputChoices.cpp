/*
 * Keeps the output choices as key=value lines in a small text file of the run's directory and
 * reads them back. Loading starts from the defaults and lets each recognised line with a valid
 * value replace one field, so a partial or damaged file still yields a complete set. Saving writes
 * all fields. Loading, saving and the options dialog share one rule for report names, so a name
 * that one of them accepts is accepted by the others.
 */
#include "app/OutputChoices.h"

#include <optional>
#include <string_view>

#include "batch/ConversionRun.h"
#include "platform/BinaryFile.h"

namespace kelvorin {

namespace {

// More than any file of these lines: the rest of a larger file is not read.
constexpr long long kMostBytes = 4096;

// Anything but exactly "0" or "1" leaves the flag as it was; "true" or "1" with a trailing blank
// changes nothing.
void ReadFlag(std::string_view value, bool& flag) {
    if (value == "1") flag = true;
    if (value == "0") flag = false;
}

// A report name is a plain file name of the working directory: no folder,
// no control character.
bool UsableReportName(std::string_view name) {
    // The limit counts bytes, not characters, and a name of exactly 200 still passes.
    if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
    for (const char c : name) {
        // Without the cast, a byte from 0x80 up would be negative where char is signed and would
        // count as a control character.
        if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

void ReadLine(std::string_view line, OutputChoices& choices) {
    // The first equals sign splits the line, so a value may contain more of them:
    // "report-file=a=b.json" names the file a=b.json. A line without one is ignored.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    if (key == "format") {
        if (const std::optional<OutputFormat> format = OutputFormatNamed(value)) choices.format = *format;
    } else if (key == "datum") {
        if (const std::optional<Datum> datum = DatumNamed(value)) choices.datum = *datum;
    } else if (key == "declare-codepage") {
        ReadFlag(value, choices.declareCodepage);
    } else if (key == "layer-styles") {
        ReadFlag(value, choices.layerStyles);
    } else if (key == "styled") {
        ReadFlag(value, choices.styled);
    } else if (key == "heights") {
        ReadFlag(value, choices.heights);
    } else if (key == "strict") {
        ReadFlag(value, choices.strict);
    } else if (key == "report") {
        ReadFlag(value, choices.writeReport);
    } else if (key == "report-file") {
        if (UsableReportName(value)) choices.reportName = std::string(value);
    }
}

}  // namespace

bool IsUsableReportName(const std::string& name) { return UsableReportName(name); }

OutputChoices LoadOutputChoices(const ConversionRun& run) {
    OutputChoices choices;
    platform::BinaryFile file;
    if (!file.open(run.path(kChoicesFileName), platform::BinaryFile::Mode::Read)) return choices;
    long long size = file.size();
    if (size > kMostBytes) size = kMostBytes;
    // A size of zero or less must not reach the unsigned cast, where a negative one would become a
    // huge length; the next line then returns the defaults.
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size <= 0 || !file.read(text.data(), text.size())) return choices;
    file.close();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line feed still counts: it ends at the end of the text, and start
        // then moves past it and ends the loop.
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // When a key occurs twice, the later valid value wins.
        ReadLine(line, choices);
        start = end + 1;
    }
    return choices;
}

bool SaveOutputChoices(const ConversionRun& run, const OutputChoices& choices) {
    const auto flag = [](bool value) { return value ? "1" : "0"; };
    std::string text;
    text += std::string("format=") + NameOf(choices.format) + "\r\n";
    text += std::string("datum=") + NameOf(choices.datum) + "\r\n";
    text += std::string("declare-codepage=") + flag(choices.declareCodepage) + "\r\n";
    text += std::string("layer-styles=") + flag(choices.layerStyles) + "\r\n";
    text += std::string("styled=") + flag(choices.styled) + "\r\n";
    text += std::string("heights=") + flag(choices.heights) + "\r\n";
    text += std::string("strict=") + flag(choices.strict) + "\r\n";
    text += std::string("report=") + flag(choices.writeReport) + "\r\n";
    // An unusable name is replaced by the default, so the file does not hold one that loading
    // would refuse.
    text += "report-file=" + (UsableReportName(choices.reportName) ? choices.reportName : OutputChoices{}.reportName) +
            "\r\n";
    platform::BinaryFile file;
    if (!file.open(run.path(kChoicesFileName), platform::BinaryFile::Mode::Replace)) return false;
    file.write(text.data(), text.size());
    return file.close();
}

}  // namespace kelvorin
