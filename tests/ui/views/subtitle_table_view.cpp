// A subtitle table for measuring the runtime at scale: per line two time
// fields, a duration, a two-row text box with a warning tag, and a delete
// button. The lines are the subtitle document of a real store, shown through
// the kit's virtual list, and every edit goes through the store.
#include "state/store.h"
#include "state/team_document.h"
#include "test_view.h"
#include "ui/kit/virtual_list.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

namespace qelvo::testviews {

namespace {

using ui::el;
using ui::Event;
using Clock = std::chrono::steady_clock;
using state::SubtitleEvent;
using Lines = state::SharedList<SubtitleEvent>;

// Eight entries; the constructor picks from them modulo 8, so that number must change together
// with this list.
const char* const phrases[] = {
    "我们明天一起去看海吧",           "这件事情没有你想的那么简单", "快走！他们马上就要追上来了",
    "你还记得我们第一次见面的地方吗", "对不起，我来晚了",           "今晚的月色真美",
    "只要坚持下去，就一定会有结果的", "别担心，一切都会好起来的"};

// Milliseconds to HH:MM:SS,mmm, dropping any fraction: 3723004 gives "01:02:03,004". Hours are not
// wrapped, so 100 hours print with three digits.
std::string timeCode(double time) {
    const long ms = static_cast<long>(time);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buf;
}

// HH:MM:SS,mmm with one or two digits per part and one to three after the comma.
std::optional<long> parseTimeCode(const std::string& text) {
    // used receives the number of characters read. The %n that fills it does not count towards
    // sscanf's result, hence the comparison with 5, and comparing used with the length rejects
    // trailing text. A dot is accepted as well as a comma.
    int h, m, s, frac, used = 0;
    char sep;
    if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c%3d%n", &h, &m, &s, &sep, &frac, &used) != 5 ||
        static_cast<std::size_t>(used) != text.size() || (sep != ',' && sep != '.'))
        return std::nullopt;
    // "00:01:02,500" gives 60000 + 2000 + 500 = 62500.
    return h * 3600000L + m * 60000L + s * 1000L + frac;
}

// Counts the bytes that do not continue a UTF-8 character, that is, those not of the form
// 10xxxxxx. "看海" is six bytes and counts as 2; a newline counts as 1.
std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The 64px row height must stay equal to rowHeight below, which the virtual list is given.
// border-box keeps padding and border within it, and the fixed height of the warning line stops a
// row from changing size when a tag appears.
const char* const style = R"(
#sub-table { height: calc(100vh - 16px); overflow-y: auto; font-size: 13px; }
.sub-row { display: flex; align-items: center; gap: 6px; height: 64px; box-sizing: border-box;
  padding: 4px 8px; border-bottom: 1px solid #d6e1f1; contain: strict; }
.sub-chunk { content-visibility: auto; }
.sub-row .n { width: 40px; } .sub-row .tc { width: 110px; } .sub-row .d { width: 60px; }
.sub-row .tx { flex: 1; display: flex; flex-direction: column; min-width: 0; }
.sub-row textarea { height: 36px; resize: none; }
.sub-row .warn { color: #e9a008; font-size: 11px; height: 14px; }
.sub-row .bad { color: #e4484d; }
)";

// Edits travel in a circle: a field's handler changes a copy of the document, the store takes it
// and tells its subscriber, which invalidates, and render reads the lines from the store again.
// The same class times this path, from the handler to the report that a batch was painted.
class SubtitleTableView final : public TestView {
    using Table = ui::kit::VirtualList<Lines>;
    static constexpr std::size_t rowHeight = 64;

public:
    // The table's callbacks read the store when called, so the document must be in place before
    // the first render; the body below sees to that.
    explicit SubtitleTableView(ViewContext& cx)
        : cx_(cx),
          table_(
              {.id = "sub-table", .blockClass = "sub-chunk", .rowHeight = rowHeight},
              [this] { return state::activeDocument(store_.state())->events; },
              [this](const SubtitleEvent& line, std::size_t index, const Table::Actions& act) {
                  return row(line, index, act);
              }) {
        int count = 5000;
        // Stops one short of the end, because each option needs a value after it. An option in
        // last place is ignored.
        for (std::size_t i = 0; i + 1 < cx.args.size(); ++i) {
            if (cx.args[i] == "--rows") count = std::stoi(cx.args[i + 1]);
            if (cx.args[i] == "--timings") timingsFile_ = cx.args[i + 1];
        }
        std::vector<SubtitleEvent> lines;
        lines.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::string text = phrases[i % 8];
            if (i % 5 == 0) text += std::string("\n") + phrases[(i * 3 + 1) % 8] + phrases[(i + 5) % 8];
            lines.push_back({std::string("L").append(std::to_string(i)), i * 2500.0,
                             i * 2500.0 + 1800 + (i % 7) * 300, text, std::nullopt, std::nullopt});
        }
        state::SubtitleDoc doc;
        doc.name = "table.srt";
        doc.format = "srt";
        doc.events = Lines(std::move(lines));
        store_.setSubtitle(std::move(doc));
        // Subscribed only after the document is set, so loading it does not ask for a render.
        changed_ = store_.subscribe([&cx](const state::AppState&) { cx.invalidate(); });
    }

    // Timings are written while the members still exist, so the file appears only once the view is
    // destroyed.
    ~SubtitleTableView() override { writeTimings(); }

    void attach(ui::Runtime& runtime) override {
        runtime_ = &runtime;
        runtime.onPainted([this](std::uint64_t batch) {
            auto now = Clock::now();
            // Taken once. firstRender_ is set by render(), which has to have run before a painted
            // batch is reported.
            if (batch >= 1 && !firstPaint_) {
                firstPaint_ = ms(now - *firstRender_);
                createdToPaint_ = ms(now - created_);
            }
            // Zero means no keystroke is waiting. A later batch number also ends the wait: with 8
            // awaited, a report for 9 counts.
            if (awaitedBatch_ && batch >= awaitedBatch_) {
                keystrokes_.push_back(ms(now - keyAt_));
                awaitedBatch_ = 0;
            }
        });
    }

    ui::NodePtr render() override {
        // Noted before the tree is built, so first paint includes the cost of building it.
        if (!firstRender_) firstRender_ = Clock::now();
        return el("div")
            .attr("id", "subtitle-table-view")
            .child(el("style").text(style))
            .child(table_.render());
    }

private:
    static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

    ui::NodePtr row(const SubtitleEvent& line, std::size_t index, const Table::Actions& act) {
        const double length = line.end - line.start;
        // Characters per second. A line that ends at or before its start gets 0 instead of a
        // division by zero; 27 characters over 1800 ms give 15.
        double cps = length > 0 ? static_cast<double>(codePoints(line.text)) * 1000.0 / length : 0;
        // Only text without a line break can be too long, and the limit counts characters, not
        // bytes.
        bool longLine = line.text.find('\n') == std::string::npos && codePoints(line.text) > 18;
        bool flagged = cps > 18 || longLine;
        // Stays empty for an unflagged line. Twenty characters in one row over one second give "行长
        // CPS 20.0"; over four seconds only the length is at fault, giving "行长 5.0".
        char tag[48] = "";
        if (flagged)
            std::snprintf(tag, sizeof tag, "%s%s%.1f", longLine ? "行长 " : "", cps > 18 ? "CPS " : "", cps);
        char duration[32] = "—";
        if (length > 0) std::snprintf(duration, sizeof duration, "%.2fs", length / 1000.0);
        // Keyed by the line's id, so a row keeps its identity when one above it is deleted, while
        // the shown number follows the index.
        return el("div")
            .key(line.id)
            .cls("sub-row")
            .attr("data-line", line.id)
            .child(el("span").cls("n").cls("bad", flagged).text(std::to_string(index + 1)))
            .child(el("input")
                       .cls("tc")
                       .attr("data-field", "start")
                       .value(timeCode(line.start))
                       .onInput(act([this](const SubtitleEvent&, std::size_t at, const Event& e) {
                           // Uses the position that act passes to the handler, not the index this
                           // row was built with.
                           setTime(at, e.value, true);
                       })))
            .child(el("input")
                       .cls("tc")
                       .attr("data-field", "end")
                       .value(timeCode(line.end))
                       .onInput(act([this](const SubtitleEvent&, std::size_t at, const Event& e) {
                           setTime(at, e.value, false);
                       })))
            .child(el("span").cls("d").cls("bad", flagged).text(duration))
            .child(el("div")
                       .cls("tx")
                       .child(el("textarea")
                                  .attr("rows", "2")
                                  .attr("data-field", "text")
                                  .value(line.text)
                                  .onInput(act([this](const SubtitleEvent&, std::size_t at, const Event& e) {
                                      setText(at, e.value);
                                  })))
                       .child(el("span").cls("warn").text(tag)))
            .child(
                el("button")
                    .cls("del")
                    .title("删除该行")
                    .text("×")
                    .onClick(act([this](const SubtitleEvent&, std::size_t at, const Event&) { remove(at); })))
            .build();
    }

    // Must come before the edit, since the edit can lead to a new batch. The batch after the
    // latest one is awaited: with 7 sent, it waits for 8. A second keystroke before the paint
    // replaces the first, and before attach nothing is timed.
    void noteKeystroke() {
        keyAt_ = Clock::now();
        awaitedBatch_ = runtime_ ? runtime_->lastBatchNumber() + 1 : 0;
    }

    // A one-line edit as an editor makes it: the document with that line replaced.
    void change(const std::function<void(state::SubtitleDoc&)>& edit) {
        // Works on a copy and hands it back through setSubtitle, so the store's subscriber hears
        // of the change.
        state::SubtitleDoc doc = *state::activeDocument(store_.state());
        edit(doc);
        store_.setSubtitle(std::move(doc));
    }

    void setText(std::size_t at, const std::string& text) {
        noteKeystroke();
        change([&](state::SubtitleDoc& doc) {
            doc.events.update(at, [&](SubtitleEvent& l) { l.text = text; });
        });
    }

    void setTime(std::size_t at, const std::string& text, bool start) {
        noteKeystroke();
        auto value = parseTimeCode(text);
        // A half-typed time such as "00:00:0" does not parse and leaves the document alone.
        if (!value) return;
        change([&](state::SubtitleDoc& doc) {
            // The choice between start and end is itself assignable, so one lambda serves both
            // fields. Their order is not checked here; row() shows a dash when the end is not
            // after the start.
            doc.events.update(
                at, [&](SubtitleEvent& l) { (start ? l.start : l.end) = static_cast<double>(*value); });
        });
    }

    // Not timed, as it does not call noteKeystroke.
    void remove(std::size_t at) {
        change([&](state::SubtitleDoc& doc) { doc.events.erase(at); });
    }

    void writeTimings() const {
        if (timingsFile_.empty()) return;
        std::ofstream out(timingsFile_);
        // rows is the count at the end, after any deletions, and -1 stands for a paint time that
        // was not measured.
        out << "{\"rows\":" << state::activeDocument(store_.state())->events.size()
            << ",\"firstPaintMs\":" << firstPaint_.value_or(-1)
            << ",\"createdToPaintMs\":" << createdToPaint_.value_or(-1) << ",\"keystrokeMs\":[";
        for (std::size_t i = 0; i < keystrokes_.size(); ++i) out << (i ? "," : "") << keystrokes_[i];
        out << "]}\n";
    }

    ViewContext& cx_;
    ui::Runtime* runtime_ = nullptr;
    // Declared before the table and the subscription, so it is destroyed after both of them.
    state::Store store_;
    Table table_;
    platform::Subscription changed_;
    std::string timingsFile_;
    std::optional<Clock::time_point> firstRender_;
    // Set before the constructor's body runs, so createdToPaintMs includes generating the lines.
    Clock::time_point created_ = Clock::now();
    std::optional<double> firstPaint_, createdToPaint_;
    Clock::time_point keyAt_;
    std::uint64_t awaitedBatch_ = 0;
    std::vector<double> keystrokes_;
};

}  // namespace

std::unique_ptr<TestView> makeSubtitleTableView(ViewContext& cx) {
    return std::make_unique<SubtitleTableView>(cx);
}

}  // namespace qelvo::testviews
