// The parallel batch run. Workers convert the sheets from a clean parser
// state, each in a private folder inside the working directory, while the
// calling thread takes their results in table order. A sheet whose parse
// read state carried over from an earlier sheet (absent fields, no SUMMARY
// entry, an entry cut short) is converted again in its turn with the state
// the serial run would hold there; every other sheet's result is the serial
// one as it stands, and the parser state the serial run would hold after it
// is built from what the sheet set itself. Files left behind are those of
// the serial run: the intermediate file of a last sheet whose DM conversion
// failed is moved into the working directory at the end (not synced: it is
// a diagnostic of the run, not an output).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/SheetConversion.h"
#include "intermediate/IntermediateToDxf.h"
#include "intermediate/WorkFileMemory.h"
#include "platform/FileAccess.h"
#include "platform/Folders.h"
#include "platform/Interrupt.h"
#include "platform/Paths.h"
#include "platform/TempFolder.h"
#include "platform/TemporaryName.h"

namespace kelvorin {

namespace {

// The private folders of one run: one per worker and one for the sheets the
// calling thread converts itself. Removed, with whatever they hold, when the
// run ends; their temporary names let the next run remove those of a run
// that was killed.
class PrivateFolders {
public:
    bool create(const ConversionRun& run, int count) {
        for (int k = 0; k < count; ++k) {
            const std::string folder = platform::TemporaryPath(run.path("kelvorin-job" + std::to_string(k)));
            if (!platform::MakeFolder(folder)) return false;
            folders_.push_back(folder);
        }
        return true;
    }
    ~PrivateFolders() {
        for (const std::string& folder : folders_) platform::RemoveFolderTree(folder);
    }
    const std::string& operator[](std::size_t k) const { return folders_[k]; }

private:
    std::vector<std::string> folders_;
};

// One sheet given to the workers, and what its conversion gave.
struct Job {
    const BatchEntry* entry = nullptr;
    SheetOutcome outcome;
    SectionParserContext parser;  // the worker's parser after the sheet
    SheetExtents extents;         // the extents the sheet handed back
    std::string keptIntermediate; // after a DM failure: the intermediate file it left
    bool failed = false;          // the conversion threw: convert it again in order
    bool done = false;
};

// The intermediate file that a sheet's conversion left in `folder`: after a
// DM failure it is kept under a temporary name, whose path is returned (""
// when the sheet left none); otherwise it is removed.
std::string SettleIntermediate(const std::string& folder, dm::DmStatus status) {
    const std::string intermediate = platform::InDirectory(folder, kIntermediateFileName);
    if (!dm::DmFailed(status)) {
        platform::RemoveFile(intermediate);
        return {};
    }
    if (!platform::FileExists(intermediate)) return {};
    const std::string kept = platform::TemporaryPath(intermediate);
    platform::MoveOver(intermediate, kept, false);
    return kept;
}

// What the serial run would have left as the intermediate file of the
// working directory.
struct IntermediateFile {
    enum class State { Untouched, Removed, From } state = State::Untouched;
    std::string from;
};

class ParallelRun {
public:
    ParallelRun(ConversionRun& run, const std::vector<BatchEntry>& entries, BatchObserver* observer)
        : run_(run), entries_(entries), observer_(observer) {}

    bool convert(int jobs) {
        PrivateFolders folders;
        if (!folders.create(run_, jobs + 1)) return false;
        for (const BatchEntry& entry : entries_) {
            if (entry.sharesOutput) continue;
            jobs_.push_back(std::make_unique<Job>());
            jobs_.back()->entry = &entry;
        }
        // The system may refuse a thread (a process limit, no memory): the run
        // goes on with the workers it has, and serially with none.
        std::vector<std::thread> workers;
        for (int w = 0; w < jobs; ++w) {
            try {
                workers.emplace_back([this, &folders, w] { work(folders[static_cast<std::size_t>(w)]); });
            } catch (const std::system_error&) {
                break;
            }
        }
        const int started = static_cast<int>(workers.size());
        if (started < jobs && observer_ != nullptr) observer_->workersReduced(jobs, started);
        if (started == 0) return false;
        commit(folders[static_cast<std::size_t>(jobs)]);
        for (std::thread& worker : workers) worker.join();
        placeIntermediate();
        return true;
    }

private:
    void work(const std::string& folder) {
        DxfOutputState dxf = run_.dxf;
        SectionParserContext parser;
        WorkFileMemory memory(run_.workMemory.limit());
        for (;;) {
            std::size_t k = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (next_ >= jobs_.size()) return;
                k = next_++;
            }
            Job& job = *jobs_[k];
            // After an interruption the remaining sheets are not started.
            if (platform::InterruptRequested()) {
                job.failed = true;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    job.done = true;
                }
                doneChanged_.notify_all();
                continue;
            }
            try {
                parser = SectionParserContext{};
                parser.workFolder = folder;
                parser.elementInfo = run_.parser.elementInfo;
                parser.workMemory = &memory;
                SheetExtents extents;
                job.outcome = ConvertSheet(run_, *job.entry, parser, dxf, extents);
                job.keptIntermediate = SettleIntermediate(folder, job.outcome.dmStatus);
                if (!dm::DmFailed(job.outcome.dmStatus)) {
                    job.parser = parser;
                    job.extents = extents;
                }
            } catch (const std::exception&) {
                job.failed = true;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                job.done = true;
            }
            doneChanged_.notify_all();
        }
    }

    // Takes the sheets in table order, as the serial run converts them.
    void commit(const std::string& folder) {
        BatchContext& state = run_.batch;
        SectionParserContext& serial = run_.parser;
        serial.workFolder = folder;
        std::size_t k = 0;
        for (const BatchEntry& entry : entries_) {
            Job* job = nullptr;
            if (!entry.sharesOutput) {
                job = jobs_[k++].get();
                std::unique_lock<std::mutex> lock(mutex_);
                while (!doneChanged_.wait_for(lock, std::chrono::milliseconds(50), [job] { return job->done; })) {
                    if (observer_ == nullptr) continue;
                    lock.unlock();
                    observer_->working();
                    lock.lock();
                }
            }
            const bool again =
                job == nullptr || job->failed || (!dm::DmFailed(job->outcome.dmStatus) && job->parser.readCarriedState);
            // After an interruption only the sheets that the workers finished
            // are taken; the others are neither converted again nor reported.
            if (platform::InterruptRequested() && (again || CutShort(job->outcome))) {
                if (state.cutShort < 0) state.cutShort = entry.index;
                continue;
            }
            if (observer_ != nullptr) {
                observer_->entryStarted(entry.index, run_.table.names[entry.index], entry.baseName.c_str());
            }
            SheetOutcome outcome;
            if (!again && !job->outcome.refusal.empty()) {
                ReportSheet(observer_, entry, job->outcome, serial.summary, state.sheetExtents);
                continue;
            }
            if (again) {
                outcome = ConvertSheet(run_, entry, serial, run_.dxf, state.sheetExtents, observer_);
                if (CutShort(outcome)) {
                    if (state.cutShort < 0) state.cutShort = entry.index;
                    continue;
                }
                if (!outcome.refusal.empty()) {
                    ReportSheet(observer_, entry, outcome, serial.summary, state.sheetExtents);
                    continue;
                }
                const std::string kept = SettleIntermediate(folder, outcome.dmStatus);
                if (!kept.empty()) {
                    intermediate_ = {IntermediateFile::State::From, kept};
                } else if (!dm::DmFailed(outcome.dmStatus)) {
                    intermediate_ = {IntermediateFile::State::Removed, {}};
                }
            } else {
                outcome = job->outcome;
                if (dm::DmFailed(outcome.dmStatus)) {
                    if (!job->keptIntermediate.empty()) {
                        intermediate_ = {IntermediateFile::State::From, job->keptIntermediate};
                    }
                } else {
                    TakeSheetState(serial, job->parser);
                    state.sheetExtents = job->extents;
                    intermediate_ = {IntermediateFile::State::Removed, {}};
                }
            }
            ReportSheet(observer_, entry, outcome, serial.summary, state.sheetExtents);
            TakeSheet(run_, entry, outcome);
        }
        serial.workFolder = run_.directory;
    }

    void placeIntermediate() {
        const std::string target = run_.path(kIntermediateFileName);
        switch (intermediate_.state) {
            case IntermediateFile::State::Untouched:
                break;
            case IntermediateFile::State::Removed:
                platform::RemoveFile(target);
                break;
            case IntermediateFile::State::From:
                platform::MoveOver(intermediate_.from, target, false);
                break;
        }
    }

    ConversionRun& run_;
    const std::vector<BatchEntry>& entries_;
    BatchObserver* observer_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::mutex mutex_;
    std::condition_variable doneChanged_;
    std::size_t next_ = 0;
    IntermediateFile intermediate_;
};

}  // namespace

bool ConvertSheetsInParallel(ConversionRun& run, const std::vector<BatchEntry>& entries, int jobs,
                             BatchObserver* observer) {
    ParallelRun parallel(run, entries, observer);
    return parallel.convert(jobs);
}

}  // namespace kelvorin
