#include "app/GisRun.h"

#include <atomic>
#include <string_view>
#include <system_error>
#include <thread>

#include "app/ProgressDlg.h"
#include "app/Resources.h"
#include "app/dialog/Dialog.h"
#include "batch/ConversionRun.h"
#include "batch/GisHandOver.h"
#include "batch/Leftovers.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/RunLock.h"
#ifdef KELVORIN_APP_REPORT
#include "report/RunReportJson.h"
#endif

namespace kelvorin {

namespace {

// Sorts one line of the converter's output into the outcome.
void TakeLine(std::string_view line, GisRunOutcome& outcome) {
    if (line.empty()) return;
    // Mode 2's closing line names the merged file, not a sheet.
    const bool merged = line.rfind("merged drawing ", 0) == 0;
    if ((!merged && line.find(" -> ") != std::string_view::npos) || line.ends_with(": added to the merged drawing")) {
        ++outcome.converted;
    } else if (line.find(": not converted: ") != std::string_view::npos) {
        outcome.notConverted.emplace_back(line);
    } else if (line.rfind("summary: ", 0) != 0) {
        // The summary is said in the end message's own words.
        outcome.messages.emplace_back(line);
        if (line.find(": warning: ") == std::string_view::npos && line.find(": left out: ") == std::string_view::npos) {
            outcome.runMessages.emplace_back(line);
        }
    }
}

}  // namespace

std::filesystem::path GisConverterPath() {
#ifdef KELVORIN_GPKG_CONVERTER
    return ProgramBesideThisOne(KELVORIN_GPKG_CONVERTER);
#else
    return {};
#endif
}

GisRunOutcome RunGisConverter(const std::filesystem::path& converter, const std::vector<std::string>& arguments,
                              CProgressDlg& progress, int selected, [[maybe_unused]] const std::string& reportPath) {
    GisRunOutcome outcome;
    // A report that began before the converter did is one an earlier run
    // left at the path: this run wrote none (it was refused or terminated).
    [[maybe_unused]] const std::string startedAt = platform::UtcTimestamp();
    platform::ChildProcess child;
    platform::HandOverError error;
    if (converter.empty() || !child.start(converter, arguments, error)) {
        outcome.startProblem = converter.empty() ? "この Kelvorin には GIS 変換プログラムがありません"
                               : error.missing  ? "GIS 変換プログラム " + converter.string() +
                                                     " がありません（Kelvorin を入れ直してください）"
                                                : "GIS 変換プログラムを起動できませんでした：" + error.message;
        return outcome;
    }
    outcome.started = true;
    // The converter's output is read on a thread of its own, each line handed
    // to the dialogs' thread, which meanwhile handles the notice (its
    // Cancel, its repainting).
    std::atomic<bool> stopAsked = false;
    bool finished = false;
    const auto take = [&outcome, &progress, selected](const std::string& line) {
        const int before = outcome.converted;
        TakeLine(line, outcome);
        if (outcome.converted == before) return;
        progress.SetDlgItemText(kIdProgressSheet, std::to_string(outcome.converted) + " / " +
                                                      std::to_string(selected) + ": " + line);
        progress.SetProgress(kIdProgressBar, outcome.converted, selected);
    };
    std::thread reader;
    try {
        reader = std::thread([&child, &stopAsked, &finished, &take] {
            std::string pending;
            bool stopped = false;
            for (bool open = true; open;) {
                open = child.read(pending, 100);
                std::size_t end = 0;
                while ((end = pending.find('\n')) != std::string::npos) {
                    std::string line = pending.substr(0, end);
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    ui::PostToUiThread([&take, line] { take(line); });
                    pending.erase(0, end + 1);
                }
                if (stopAsked && !stopped) {
                    stopped = true;
                    child.stop();
                }
            }
            if (!pending.empty()) ui::PostToUiThread([&take, pending] { take(pending); });
            ui::PostToUiThread([&finished] { finished = true; });
        });
    } catch (const std::system_error& e) {
        // Without a thread to read it the converter cannot run under the
        // notice: it is stopped.
        child.stop();
        child.wait();
        outcome.started = false;
        outcome.startProblem = std::string("GIS 変換プログラムを動かせませんでした：") + e.what();
        return outcome;
    }
    ui::RunEventsUntil([&] {
        if (progress.m_cancelled && !outcome.cancelled) {
            outcome.cancelled = true;
            stopAsked = true;
        }
        return finished;
    });
    reader.join();
    outcome.status = child.wait();
    outcome.endedHard = child.endedHard();
#ifdef KELVORIN_APP_REPORT
    if (!reportPath.empty()) {
        outcome.report = report::ReadRunReportFile(reportPath);
        if (outcome.report && outcome.report->run.startTime < startedAt) outcome.report.reset();
    }
#endif
    return outcome;
}

void RemoveWhatTheStoppedConverterLeft(const RunRequest& request, const ConversionRun& run, platform::RunLock& lock) {
    if (TakeRunLock(request, lock)) return;
    RemoveLeftoversOfKilledRuns(run);
    lock.release();
}

}  // namespace kelvorin
