/*
 * Drives a Runtime as the page would, with JSON messages, and checks the batches it answers with.
 * A Fixture joins the runtime to a small view, a virtual-time dispatcher and a Recorder that
 * applies each batch to a PageModel. Tests change the view's fields and call invalidate(), or send
 * messages, then call runPending() so that the queued work runs before anything is checked.
 * Element ids are read from the runtime's tree, the same ids the batches carry.
 */
#include "ui/runtime.h"
#include "page_model.h"
#include "virtual_time_dispatcher.h"

#include <gtest/gtest.h>

using namespace qelvo::ui;
using qelvo::platform::VirtualTimeDispatcher;
using qelvo::ui::testing::describe;
using qelvo::ui::testing::PageModel;

namespace {

// Applying before storing means that a batch the page could not carry out throws from send() and
// is not recorded.
struct Recorder : Transport {
    std::vector<nlohmann::json> batches;
    PageModel page;
    void send(std::string json) override {
        page.apply(json);
        batches.push_back(nlohmann::json::parse(json));
    }
};

// A small view: a list of rows that can be clicked and reordered, and a
// field that accepts only digits.
struct ListView {
    std::vector<std::string> rows = {"a", "b", "c"};
    std::vector<std::string> clicked;
    std::string digits = "12";
    bool lazyList = false;
    int renders = 0;

    NodePtr render() {
        ++renders;
        Element list = el("ul");
        if (lazyList) list.lazy();
        for (const auto& r : rows)
            list.child(el("li").key(r).ref("row-" + r).text(r).onClick([this, r](const Event&) {
                clicked.push_back(r);
            }));
        return el("div").child(list).child(
            el("input").ref("digits").value(digits).onInput([this](const Event& e) {
                // A text with any character other than 0 to 9 is ignored and digits keeps its
                // value: "123" is stored, "123x" is not. An empty text has no such character and
                // is stored.
                if (e.value.find_first_not_of("0123456789") == std::string::npos) digits = e.value;
            }));
    }
};

// Member order matters: runtime is declared last, so what it refers to is built before it and
// destroyed after it.
struct Fixture {
    VirtualTimeDispatcher dispatcher;
    Recorder page;
    ListView view;
    Runtime runtime{dispatcher, page, [this] { return view.render(); }};

    explicit Fixture(bool lazyList = false) {
        // Set before runPending(), so that the first render already sees it.
        view.lazyList = lazyList;
        runtime.receive(R"({"type":"ready","session":"s1"})");
        dispatcher.runPending();
    }
    ElementId rowId(std::size_t i) const { return runtime.tree().root()->children[0]->children[i]->id; }
    ElementId inputId() const { return runtime.tree().findRef("digits"); }
    void send(const nlohmann::json& m) { runtime.receive(m.dump()); }
};

}  // namespace

TEST(Runtime, FirstBatchResetsThePageWithTheWholeTree) {
    Fixture f;
    ASSERT_EQ(f.page.batches.size(), 1u);
    EXPECT_EQ(f.page.batches[0]["b"], 1);
    EXPECT_EQ(f.page.batches[0]["s"], "s1");
    EXPECT_TRUE(f.page.batches[0]["reset"].get<bool>());
    EXPECT_EQ(f.page.page.dump(), describe(*f.view.render()));
}

// Keyed rows keep their ids, so the id taken for c at index 2 still names c at index 0 after the
// reorder. Later c is gone, and 999999 belongs to no element; both clicks are ignored, which
// leaves the one recorded click.
TEST(Runtime, ClicksReachTheCurrentHandlerAfterReorderAndGoneElementsAreDropped) {
    Fixture f;
    ElementId c = f.rowId(2);
    f.view.rows = {"c", "a", "b"};
    f.runtime.invalidate();
    f.dispatcher.runPending();
    EXPECT_EQ(f.rowId(0), c);
    f.send({{"type", "click"}, {"id", c}});
    f.dispatcher.runPending();
    EXPECT_EQ(f.view.clicked, std::vector<std::string>{"c"});

    f.view.rows = {"a", "b"};
    f.runtime.invalidate();
    f.dispatcher.runPending();
    f.send({{"type", "click"}, {"id", c}});
    f.send({{"type", "click"}, {"id", 999999}});
    f.dispatcher.runPending();
    EXPECT_EQ(f.view.clicked, std::vector<std::string>{"c"});
}

// The failed diff leaves the tree empty, so the next batch holds the whole tree and needs reset to
// clear the old rows from the page.
TEST(Runtime, FailedRenderSendsNothingAndTheNextOneReplacesThePageWhole) {
    Fixture f;
    std::vector<std::string> errors;
    f.runtime.onRenderFailed([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::invalid_argument& error) {
            errors.push_back(error.what());
        }
    });
    std::size_t batches = f.page.batches.size();
    // Reordered rows with a duplicate key: the diff has moved rows before it
    // meets the second "a".
    f.view.rows = {"c", "a", "b", "a"};
    f.runtime.invalidate();
    f.dispatcher.runPending();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(f.page.batches.size(), batches);

    f.view.rows = {"c", "a", "b"};
    f.runtime.invalidate();
    f.dispatcher.runPending();
    ASSERT_EQ(f.page.batches.size(), batches + 1);
    EXPECT_TRUE(f.page.batches.back()["reset"].get<bool>());
    EXPECT_EQ(f.page.page.dump(), describe(*f.view.render()));
}

TEST(Runtime, EventsOfOneRunAreHandledInOrderThenRenderedOnce) {
    Fixture f;
    int before = f.view.renders;
    std::size_t batches = f.page.batches.size();
    // One message may carry an array of events; they are handled in array order and before the
    // message sent after it, giving b, a, c.
    f.send(nlohmann::json::array(
        {{{"type", "click"}, {"id", f.rowId(1)}}, {{"type", "click"}, {"id", f.rowId(0)}}}));
    f.send({{"type", "click"}, {"id", f.rowId(2)}});
    f.dispatcher.runPending();
    EXPECT_EQ(f.view.clicked, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(f.view.renders, before + 1);
    // Nothing changed on screen: no batch.
    EXPECT_EQ(f.page.batches.size(), batches);
}

TEST(Runtime, InputGetsTheAuthoritativeValueBackWithItsSequence) {
    Fixture f;
    ElementId input = f.inputId();
    f.send({{"type", "input"}, {"id", input}, {"value", "123"}, {"seq", 1}});
    f.send({{"type", "input"}, {"id", input}, {"value", "123x"}, {"seq", 2}});
    f.dispatcher.runPending();
    EXPECT_EQ(f.view.digits, "123");
    // Refers into the batches vector, so it must not be used after the next runPending(), which
    // may append to it.
    const auto& last = f.page.batches.back();
    // One entry answers both inputs: the stored "123" from sequence 1, with the latest sequence,
    // 2, although that second input was refused.
    EXPECT_EQ(last["values"], nlohmann::json::parse(R"([[)" + std::to_string(input) + R"(,"123",2]])"));
    EXPECT_EQ(f.page.page.valueOf(input), "123");

    // A refused keystroke changes no tree, yet the stored value goes back.
    f.send({{"type", "input"}, {"id", input}, {"value", "12a3"}, {"seq", 3}});
    f.dispatcher.runPending();
    EXPECT_TRUE(f.page.batches.back()["ops"].empty());
    EXPECT_EQ(f.page.batches.back()["values"][0][1], "123");
    EXPECT_EQ(f.page.batches.back()["values"][0][2], 3);
}

// The second change comes from the view, not from an input, so there is no new sequence; the entry
// repeats 5, the last one received.
TEST(Runtime, ValueChangedByCodeCarriesTheLastSeenSequence) {
    Fixture f;
    ElementId input = f.inputId();
    f.send({{"type", "input"}, {"id", input}, {"value", "7"}, {"seq", 5}});
    f.dispatcher.runPending();
    f.view.digits = "0";
    f.runtime.invalidate();
    f.dispatcher.runPending();
    EXPECT_EQ(f.page.batches.back()["values"][0][2], 5);
    EXPECT_EQ(f.page.page.valueOf(input), "0");
}

// The stamps are the benchmark's only source for the program's side of a
// keystroke: all seven, in step order, whether or not anything rendered.
TEST(Runtime, TracedBatchesCarryTheirStepsInOrderAndUntracedOnesNone) {
    Fixture f;
    ElementId input = f.inputId();
    f.send({{"type", "input"}, {"id", input}, {"value", "1"}, {"seq", 1}});
    f.dispatcher.runPending();
    EXPECT_FALSE(f.page.batches.back().contains("trace"));

    f.runtime.traceBatches(true);
    f.send({{"type", "input"}, {"id", input}, {"value", "12"}, {"seq", 2}});
    f.send({{"type", "input"}, {"id", input}, {"value", "123"}, {"seq", 3}});
    f.dispatcher.runPending();
    f.runtime.call("digits", "focus");
    f.dispatcher.runPending();
    // The last two batches: one for the two inputs, handled in a single run, and one for the call,
    // where no field of the view changed.
    for (const auto& batch : {f.page.batches[f.page.batches.size() - 2], f.page.batches.back()}) {
        ASSERT_TRUE(batch.contains("trace")) << batch;
        const auto& trace = batch["trace"];
        ASSERT_EQ(trace.size(), 7u);
        // Starts at 2, so trace[1] to trace[6] must not decrease and equal stamps pass; trace[0]
        // is only checked to be positive.
        for (std::size_t i = 2; i < trace.size(); ++i) EXPECT_LE(trace[i - 1], trace[i]) << trace;
        EXPECT_GT(trace[0], 0);
    }
    EXPECT_EQ(f.page.page.valueOf(input), "123");
}

TEST(Runtime, WidgetCallsGoOutAfterThePatchAndUnknownRefsAreDropped) {
    Fixture f;
    f.runtime.call("digits", "focus");
    f.runtime.call("nothing", "focus");
    f.dispatcher.runPending();
    // One entry for two calls: the ref that names no element is dropped without holding back the
    // other.
    auto calls = f.page.batches.back()["calls"];
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][0], f.inputId());
    EXPECT_EQ(calls[0][1], "focus");
}

TEST(Runtime, ReloadedPageGetsEverythingAgainUnderItsNewSession) {
    Fixture f;
    ElementId oldRow = f.rowId(0);
    // An empty model plays the reloaded page. The click below carries an id from the old page and
    // arrives behind the new ready message, so no handler may see it. Batch numbers start at 1
    // again with the new session.
    f.page.page = PageModel();
    f.runtime.receive(R"({"type":"ready","session":"s2"})");
    f.send({{"type", "click"}, {"id", oldRow}});
    f.dispatcher.runPending();
    EXPECT_TRUE(f.view.clicked.empty());
    EXPECT_EQ(f.page.batches.back()["s"], "s2");
    EXPECT_EQ(f.page.batches.back()["b"], 1);
    EXPECT_EQ(f.page.page.dump(), describe(*f.view.render()));
}

TEST(Runtime, LazyContentsGoOutWhenThePageAsksAndThenTakeEvents) {
    Fixture f(true);
    ElementId list = f.runtime.tree().root()->children[0]->id;
    EXPECT_EQ(f.page.page.placeholders(), std::vector<ElementId>{list});
    EXPECT_TRUE(f.runtime.tree().root()->children[0]->children.empty());

    // Changes inside are not sent while the page holds the list empty.
    f.view.rows = {"c", "a", "b"};
    f.runtime.invalidate();
    f.dispatcher.runPending();
    EXPECT_EQ(f.page.batches.size(), 1u);

    f.send({{"type", "reveal"}, {"id", list}});
    f.send({{"type", "reveal"}, {"id", list}});  // asked twice: sent once
    // PageModel throws on a second reveal of the same element, so a repeated answer would show
    // here.
    f.dispatcher.runPending();
    EXPECT_TRUE(f.page.page.placeholders().empty());
    EXPECT_EQ(f.page.page.dump(), describe(*f.view.render()));
    f.send({{"type", "click"}, {"id", f.rowId(1)}});
    f.dispatcher.runPending();
    EXPECT_EQ(f.view.clicked, std::vector<std::string>{"a"});
    f.view.rows = {"b", "a"};
    f.runtime.invalidate();
    f.dispatcher.runPending();
    EXPECT_EQ(f.page.page.dump(), describe(*f.view.render()));
}

// The page can scroll to row c only if it holds it, so the batch opens with the reveal, and the
// call names c by the id it has in the tree once the rows are mounted.
TEST(Runtime, CallingAnElementInsideWithheldContentsSendsThemFirst) {
    Fixture f(true);
    f.runtime.call("row-c", "scrollIntoView");
    f.dispatcher.runPending();
    const auto& last = f.page.batches.back();
    EXPECT_EQ(last["ops"][0][0], "e");
    ASSERT_EQ(last["calls"].size(), 1u);
    EXPECT_EQ(last["calls"][0][0], f.rowId(2));
    EXPECT_EQ(f.page.page.dump(), describe(*f.view.render()));
}
