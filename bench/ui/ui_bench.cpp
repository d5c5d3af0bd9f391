// The UI runtime at the scale of a long subtitle document: the C++ cost of
// one keystroke in one row (event, handler, render, diff, patch JSON) and of
// the first render of the whole table, with the patch sizes.
#include "test_view.h"
#include "ui/runtime.h"
#include "virtual_time_dispatcher.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace qelvo;

namespace {

// Each send overwrites the size, so lastBytes holds the latest message only, not a total over the
// run.
struct Sink : ui::Transport {
    std::size_t lastBytes = 0;
    void send(std::string json) override { lastBytes = json.size(); }
};

// The members are built in this order: the view needs cx, and the runtime needs the dispatcher and
// the sink. The callbacks capture this, so a Table must stay where it was built, and invalidate
// must not be called until the runtime, the last member, exists.
struct Table {
    platform::VirtualTimeDispatcher dispatcher;
    Sink sink;
    testviews::ViewContext cx;
    std::unique_ptr<testviews::TestView> view;
    ui::Runtime runtime;

    explicit Table(int rows)
        : cx{dispatcher, [this] { runtime.invalidate(); }, {"--rows", std::to_string(rows)}},
          view(testviews::makeSubtitleTableView(cx)),
          runtime(dispatcher, sink, [this] { return view->render(); }) {}

    // The ready message starts the session; runPending then runs what it queued on the dispatcher,
    // without waiting in real time.
    void open() {
        runtime.receive(R"({"type":"ready","session":"bench"})");
        dispatcher.runPending();
    }

    // The text box of line `key`, once the page asked for the block holding it.
    ui::ElementId textBox(const std::string& key) {
        const ui::MountedNode* table = runtime.tree().root()->children.at(1).get();
        for (const auto& chunk : table->children) {
            const auto& lines = chunk->node->children;
            // The search reads the rendered nodes, which list a block's lines even while the block
            // is withheld. The mounted rows used below are there only after the reveal.
            if (std::none_of(lines.begin(), lines.end(), [&](const ui::NodePtr& n) { return n->key == key; }))
                continue;
            if (chunk->withheld) {
                runtime.receive(nlohmann::json{{"type", "reveal"}, {"id", chunk->id}}.dump());
                dispatcher.runPending();
            }
            for (const auto& row : chunk->children)
                if (row->node->key == key) return row->children.at(4)->children.at(0)->id;
        }
        throw std::logic_error("no line " + key);
    }
};

void keystrokeInRow(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    Table table(rows);
    table.open();
    // The middle row: 5000 rows give "L2500".
    const std::string key = std::string("L").append(std::to_string(rows / 2));
    const ui::ElementId box = table.textBox(key);
    std::uint64_t seq = 0;
    for (auto _ : state) {
        ++seq;
        // The value alternates with the parity of seq, so consecutive events carry different texts
        // and each one is a real edit.
        nlohmann::json event = {{"type", "input"},
                                {"id", box},
                                {"seq", seq},
                                {"value", seq % 2 ? "对不起，我来晚了啊" : "对不起，我来晚了"}};
        table.runtime.receive(event.dump());
        table.dispatcher.runPending();
    }
    // The size of the last patch, not an average over the iterations.
    state.counters["patch_bytes"] = static_cast<double>(table.sink.lastBytes);
}
BENCHMARK(keystrokeInRow)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void firstRender(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Building and destroying the table stay outside the timing, so only open() is measured.
        state.PauseTiming();
        auto table = std::make_unique<Table>(rows);
        state.ResumeTiming();
        table->open();
        bytes = table->sink.lastBytes;
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["patch_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(firstRender)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
