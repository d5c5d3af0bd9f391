// One change to a state whose document has 1k, 5k or 20k lines: what the UI
// thread pays (the change itself and handing the snapshot to the writer),
// and what the writer thread pays per save, step by step.

#include "state/cipher.h"
#include "state/json.h"
#include "state/json_text.h"
#include "state/persistence.h"
#include "state/sealed_state.h"
#include "state/seed.h"
#include "state/sqlite_storage.h"
#include "state/store.h"
#include "state/team_document.h"
#include "virtual_time_dispatcher.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

namespace qelvo::state {
namespace {

std::string documentText(int lines) {
    std::string srt;
    for (int i = 0; i < lines; ++i) {
        int ms = i * 2000;
        char time[64];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d", ms / 3600000,
                      ms / 60000 % 60, ms / 1000 % 60, ms % 1000, (ms + 1500) / 3600000,
                      (ms + 1500) / 60000 % 60, (ms + 1500) / 1000 % 60, (ms + 1500) % 1000);
        srt += std::to_string(i + 1) + "\n" + time +
               "\nお疲れ様です、先輩。今日もよろしく\n今天也辛苦了，前辈。第 " + std::to_string(i) +
               " 行\n\n";
    }
    return srt;
}

// A store holding a document of `lines` lines and one segment per line.
Store& storeWith(int lines) {
    static std::map<int, std::unique_ptr<Store>> stores;
    auto& store = stores[lines];
    if (!store) {
        store = std::make_unique<Store>();
        store->importSubtitleText(documentText(lines), "bench.srt");
    }
    return *store;
}

long threadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

using SteadyClock = std::chrono::steady_clock;

// The saves as the writer thread made them: when each took its snapshot
// (the key lookup follows at once), when it reached the file, and the
// writer's CPU time in between (sealing and writing).
struct SaveLog {
    struct Save {
        SteadyClock::time_point taken, written;
        double cpuMs = 0;
    };
    std::mutex mutex;
    SteadyClock::time_point taken;
    double takenCpuMs = 0;
    std::vector<Save> saves;

    void snapshotTaken() {
        std::lock_guard lock(mutex);
        taken = SteadyClock::now();
        takenCpuMs = threadCpuMs();
    }
    void written() {
        std::lock_guard lock(mutex);
        saves.push_back({taken, SteadyClock::now(), threadCpuMs() - takenCpuMs});
    }
};

// Answers at once on the calling thread: the bench measures our work, not
// the keyring's (a real lookup adds about 2-3 ms on the writer thread).
struct InstantCredentials final : CredentialStorage {
    std::string key = deviceKeyText(*makeDeviceKey());
    SaveLog* log = nullptr;
    void lookup(const std::string&, LookupDone done) override {
        if (log) log->snapshotTaken();
        done({CredentialLookup::Kind::Found, key, {}});
    }
    void store(const std::string&, const std::string&, WriteDone done) override { done({true, {}}); }
    void remove(const std::string&, WriteDone done) override { done({true, {}}); }
};

// A ready store of `lines` lines whose every change goes to the real writer
// (sealing and writing to SQLite on its own thread), as in the program.
struct SavingStore {
    platform::VirtualTimeDispatcher ui;
    InstantCredentials credentials;
    SqliteKeyValueStorage kv;
    Persistence persistence;
    Store store;

    explicit SavingStore(int lines) : kv(freshFile("hand-over.sqlite3")), persistence(kv, credentials, ui) {
        store.importSubtitleText(documentText(lines), "bench.srt");
        persistence.attach(store);
        while (!store.ready()) ui.runPending();
    }

    static std::filesystem::path freshFile(const char* name) {
        auto dir = std::filesystem::temp_directory_path() / "qelvo-store-bench";
        std::filesystem::create_directories(dir);
        std::filesystem::remove(dir / name);
        return dir / name;
    }
};

// UI thread: an edit of one line's text in the editor (the new document is
// built by the editor, then set), then the hand-over to the writer.
void BM_EditLineAndHandOver(benchmark::State& bench) {
    SavingStore saving(static_cast<int>(bench.range(0)));
    Store& store = saving.store;
    int n = 0;
    for (auto _ : bench) {
        SubtitleDoc doc = *activeDocument(store.state());
        doc.events.update(doc.events.size() / 2,
                          [&](SubtitleEvent& e) { e.text = "改 " + std::to_string(++n); });
        store.setSubtitle(std::move(doc));
    }
}

// UI thread: the same change without the editor's edit of the document:
// the store's own part (new snapshot, observers, hand-over).
void BM_SetAndHandOver(benchmark::State& bench) {
    SavingStore saving(static_cast<int>(bench.range(0)));
    auto docs = saving.store.state().subtitles;
    for (auto _ : bench) saving.store.set(StatePatch{.subtitles = docs});
}

// UI thread: a keystroke in the translation view (one segment merged), with the hand-over.
void BM_UpdateSegment(benchmark::State& bench) {
    SavingStore saving(static_cast<int>(bench.range(0)));
    Store& store = saving.store;
    std::string id = store.state().segments[store.state().segments.size() / 2].id;
    int n = 0;
    for (auto _ : bench) store.updateSegment(id, {.target = "译文 " + std::to_string(++n)});
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Page faults per iteration: memory the kernel had to map and clear.
struct FaultCounter {
    benchmark::State& bench;
    long start = minorFaults();
    ~FaultCounter() {
        bench.counters["faults"] =
            static_cast<double>(minorFaults() - start) /
            static_cast<double>(std::max<benchmark::IterationCount>(bench.iterations(), 1));
    }
};

// Writer thread, step by step (in the buffers the writer keeps), then the
// whole save.
void BM_Serialize(benchmark::State& bench) {
    const AppState& s = storeWith(static_cast<int>(bench.range(0))).state();
    std::string text;
    FaultCounter faults{bench};
    for (auto _ : bench) {
        writeJsonText(s, text);
        benchmark::DoNotOptimize(text.data());
    }
    bench.counters["bytes"] = static_cast<double>(text.size());
}

void BM_EncryptAndEncode(benchmark::State& bench) {
    // Encrypting the same buffer again and again costs the same as fresh text.
    std::string work = jsonText(storeWith(static_cast<int>(bench.range(0))).state());
    std::string sealed;
    DeviceKey key = *makeDeviceKey();
    FaultCounter faults{bench};
    for (auto _ : bench) benchmark::DoNotOptimize(sealInPlace(work, key, sealed));
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations() * work.size()));
}

void BM_Write(benchmark::State& bench) {
    // Two seals of the state, one byte apart, written in turn: a change
    // alters every byte (fresh IV) and mostly the length too. SQLite skips
    // unchanged pages and rewrites a value of the same length in place, so
    // writing one value again would measure neither.
    std::string text = jsonText(storeWith(static_cast<int>(bench.range(0))).state());
    DeviceKey key = *makeDeviceKey();
    const std::string sealed[2] = {*seal(text, key), *seal(text + " ", key)};
    auto dir = std::filesystem::temp_directory_path() / "qelvo-store-bench";
    std::filesystem::create_directories(dir);
    SqliteKeyValueStorage kv(dir / "write.sqlite3");
    int n = 0;
    FaultCounter faults{bench};
    for (auto _ : bench) benchmark::DoNotOptimize(kv.write(stateKey, sealed[n++ % 2]));
    bench.counters["bytes"] = static_cast<double>(sealed[0].size());
}

void BM_WholeSave(benchmark::State& bench) {
    const AppState& s = storeWith(static_cast<int>(bench.range(0))).state();
    DeviceKey key = *makeDeviceKey();
    auto dir = std::filesystem::temp_directory_path() / "qelvo-store-bench";
    std::filesystem::create_directories(dir);
    SqliteKeyValueStorage kv(dir / "save.sqlite3");
    SealBuffers buffers;
    FaultCounter faults{bench};
    for (auto _ : bench) {
        sealState(s, key, buffers);
        benchmark::DoNotOptimize(kv.write(stateKey, buffers.sealed));
    }
}

// Counts the writes of the state that reach the file.
struct CountingStorage final : platform::KeyValueStorage {
    SqliteKeyValueStorage inner;
    std::atomic<int> writes{0};
    explicit CountingStorage(const std::filesystem::path& file) : inner(file) {}
    platform::StoredValue lookup(const std::string& key) override { return inner.lookup(key); }
    std::atomic<double> writeMs{0}, writeCpuMs{0}, slowestMs{0};
    std::atomic<long> writeFaults{0};
    SaveLog* log = nullptr;
    bool write(const std::string& key, const std::string& value) override {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = threadCpuMs();
        long faultsStart = threadFaults();
        bool ok = inner.write(key, value);
        writeFaults += threadFaults() - faultsStart;
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        writeMs = writeMs + ms;
        writeCpuMs = writeCpuMs + (threadCpuMs() - cpuStart);
        if (ms > slowestMs) slowestMs = ms;
        ++writes;
        if (log) log->written();
        return ok;
    }
    bool remove(const std::string& key) override { return inner.remove(key); }
};

// The whole pipeline at `rate` changes a second (a line edited each time),
// one second per iteration: how many changes reach the file (one that
// arrives while the writer is busy replaces the one waiting), and how long
// each change waits until a save holding it has been written.
void BM_ChangesPerSecond(benchmark::State& bench) {
    const int rate = static_cast<int>(bench.range(1));
    Store store;
    store.importSubtitleText(documentText(static_cast<int>(bench.range(0))), "bench.srt");
    platform::VirtualTimeDispatcher ui;
    SaveLog log;
    InstantCredentials credentials;
    credentials.log = &log;
    auto dir = std::filesystem::temp_directory_path() / "qelvo-store-bench";
    std::filesystem::create_directories(dir);
    std::filesystem::remove(dir / "rate.sqlite3");
    CountingStorage kv(dir / "rate.sqlite3");
    kv.log = &log;
    Persistence persistence(kv, credentials, ui);
    persistence.attach(store);
    while (!store.ready()) ui.runPending();
    std::vector<SteadyClock::time_point> changed;
    int written = 0;
    for (auto _ : bench) {
        int before = kv.writes;
        auto start = SteadyClock::now();
        for (int i = 0; i < rate; ++i) {
            std::this_thread::sleep_until(start + i * std::chrono::microseconds(1000000 / rate));
            SubtitleDoc doc = *activeDocument(store.state());
            doc.events.update(static_cast<std::size_t>(i), [](SubtitleEvent& e) { e.text += "+"; });
            store.setSubtitle(std::move(doc));
            changed.push_back(SteadyClock::now());
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(1000));
        written += kv.writes - before;
    }
    // Until the last change is written too.
    auto lastSaveTaken = [&] {
        std::lock_guard lock(log.mutex);
        return log.saves.empty() ? SteadyClock::time_point{} : log.saves.back().taken;
    };
    for (int i = 0; i < 1000 && lastSaveTaken() < changed.back(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::lock_guard lock(log.mutex);
    std::vector<double> waits;
    for (auto at : changed) {
        auto save = std::find_if(log.saves.begin(), log.saves.end(),
                                 [&](const SaveLog::Save& s) { return s.taken >= at; });
        if (save != log.saves.end())
            waits.push_back(std::chrono::duration<double, std::milli>(save->written - at).count());
    }
    std::sort(waits.begin(), waits.end());
    auto percentile = [&](double p) {
        return waits.empty() ? 0.0
                             : waits[static_cast<std::size_t>(p * static_cast<double>(waits.size() - 1))];
    };
    double writerCpuMs = 0;
    for (const auto& save : log.saves)
        if (save.taken >= changed.front()) writerCpuMs += save.cpuMs;
    const double seconds = static_cast<double>(bench.iterations());
    bench.counters["written_share"] = static_cast<double>(written) / static_cast<double>(changed.size());
    bench.counters["durable_p50_ms"] = percentile(0.5);
    bench.counters["durable_p99_ms"] = percentile(0.99);
    bench.counters["durable_max_ms"] = waits.empty() ? 0.0 : waits.back();
    bench.counters["writer_cpu_ms_per_s"] = writerCpuMs / seconds;
    // Wall time of the SQLite writes alone (the rest of a save is sealing).
    bench.counters["write_ms"] = kv.writeMs / std::max(kv.writes.load(), 1);
    bench.counters["write_faults"] = static_cast<double>(kv.writeFaults) / std::max(kv.writes.load(), 1);
}

// Loading at start-up: open, parse, merge over a fresh seed.
void BM_Load(benchmark::State& bench) {
    DeviceKey key = *makeDeviceKey();
    std::string sealed = *sealState(storeWith(static_cast<int>(bench.range(0))).state(), key);
    for (auto _ : bench) {
        benchmark::DoNotOptimize(appStateFromJson(*openState(sealed, key), buildSeed()));
    }
}

#define SIZES ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
#define SMALL_SIZES ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_EditLineAndHandOver) SMALL_SIZES;
BENCHMARK(BM_SetAndHandOver) SMALL_SIZES;
BENCHMARK(BM_UpdateSegment) SMALL_SIZES;
BENCHMARK(BM_Serialize) SIZES;
BENCHMARK(BM_EncryptAndEncode) SIZES;
BENCHMARK(BM_Write) SIZES;
BENCHMARK(BM_WholeSave) SIZES;
BENCHMARK(BM_Load) SIZES;
BENCHMARK(BM_ChangesPerSecond)
    ->ArgNames({"lines", "rate"})
    ->Args({1000, 60})
    ->Args({5000, 60})
    ->Args({20000, 60})
    ->Args({5000, 20})
    ->Args({20000, 20})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace qelvo::state

BENCHMARK_MAIN();
