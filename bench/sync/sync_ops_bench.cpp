// An import of a document of 1k, 5k or 20k lines into a synced team: the ops
// the recorder makes of it (one per line and per segment) and their way into
// the outbox, both on the UI thread inside the import's commit; and what
// settling an answer costs while those ops wait.

#include "inputs.h"
#include "state/store.h"
#include "state/team_document.h"
#include "sync/local_changes.h"
#include "sync/outbox.h"

#include <benchmark/benchmark.h>

namespace qelvo::sync {
namespace {

struct Import {
    records::AppState before, after;
    std::string teamId = "team-bench";

    explicit Import(int lines) {
        state::Store store;
        store.setActiveTeam(teamId);
        before = store.state();
        store.importSubtitleText(bench::makeSrt(lines), "bench.srt");
        after = store.state();
    }
};

void BM_ImportOps(benchmark::State& bench) {
    const Import import(static_cast<int>(bench.range(0)));
    for (auto _ : bench) benchmark::DoNotOptimize(localChanges(import.before, import.after, import.teamId));
}

void BM_ImportIntoOutbox(benchmark::State& bench) {
    const Import import(static_cast<int>(bench.range(0)));
    for (auto _ : bench) {
        bench.PauseTiming();
        auto changes = localChanges(import.before, import.after, import.teamId);
        records::TeamSync team;
        bench.ResumeTiming();
        addToOutbox(team, std::move(changes), 0);
        benchmark::DoNotOptimize(team);
    }
}

// A pulled page of 2,000 lines while the import's ops wait.
void BM_PendingOfImport(benchmark::State& bench) {
    const Import import(static_cast<int>(bench.range(0)));
    records::TeamSync team;
    addToOutbox(team, localChanges(import.before, import.after, import.teamId), 0);
    std::set<RecordKey> pulled;
    for (const auto& line : state::teamDocument(import.after, import.teamId)->events)
        if (pulled.size() < 2000) pulled.emplace("line", line.id);
    for (auto _ : bench) benchmark::DoNotOptimize(pendingOf(team.outbox, pulled));
}

#define SIZES ->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ImportOps) SIZES;
BENCHMARK(BM_ImportIntoOutbox) SIZES;
BENCHMARK(BM_PendingOfImport) SIZES;

}  // namespace
}  // namespace qelvo::sync

BENCHMARK_MAIN();
