// The style sheet and the pointer glow, loaded in the real web engine.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>
#include <nlohmann/json.hpp>
#include "../common/services.h"
#include "first_page.h"
#include "font_stacks.h"

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

// GTK and the engine keep caches alive until exit; they are not our leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using nlohmann::json;

// The elements are chosen for the glow cases: `quick` lies inside `panel`, `menu` lies outside the
// root, and `plain` is no surface. `probes` stays empty between tests and takes the elements a
// test wants to measure.
const char* const kPage = R"(<!doctype html>
<html lang="zh-CN"><head><meta charset="utf-8">
<link rel="stylesheet" href="theme.css"><script src="glow.js"></script></head>
<body><div id="root">
  <div class="app-layout"><aside class="sidebar"></aside>
    <main class="main-area">
      <div class="panel" id="panel" style="width:400px;height:200px">
        <div class="av-quick" id="quick" style="width:100px;height:50px"></div>
      </div>
      <div id="plain" style="width:100px;height:40px"></div>
      <div id="probes"></div>
    </main>
  </div>
</div>
<div class="gselect-menu" id="menu" style="left:600px;top:300px;width:200px;height:100px"></div>
</body></html>)";

// A file that cannot be opened gives an empty string rather than an error, so callers have to
// notice that themselves.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One window and one loaded page serve all the cases, because loading is slow compared with a
// check. Each case must therefore leave the page as it found it: probes emptied, root class
// removed, glow stopped.
class Page : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without a display this returns early and `view` stays null, which is what `SetUp` looks
        // at before each case.
        if (!std::getenv("DISPLAY") || !gtk_init_check(nullptr, nullptr)) return;
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
        view = WEBKIT_WEB_VIEW(webkit_web_view_new());
        // The window holds the view from here on, so destroying the window in the teardown also
        // disposes of the view.
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_window_move(GTK_WINDOW(window), 0, 0);
        // Focus moves between the test windows running side by side; a window
        // that never has it never sees a real blur in the middle of a case.
        gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
        // Refusing focus is not enough on its own for the moment of showing, so the window is also
        // told not to take it when it is mapped. Both are set before it is shown.
        gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
        gtk_widget_show_all(window);
        // Real pointer events over the page would move the glow under the test.
        GdkDisplay* display = gtk_widget_get_display(window);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        GdkScreen* screen = gdk_display_get_default_screen(display);
        GdkRectangle area;
        gdk_monitor_get_geometry(gdk_display_get_primary_monitor(display), &area);
        // The last pixel of the monitor is at width - 1 and height - 1: (1919, 1079) for a 1920 by
        // 1080 monitor at the origin. The window sits at the other corner.
        gdk_device_warp(pointer, screen, area.x + area.width - 1, area.y + area.height - 1);
        bool loaded = false;
        // Connected before the load starts so that no event is missed. The signal also fires for
        // earlier stages of the load, and only the finished one counts.
        gulong handler = g_signal_connect(
            view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(done) = true;
            }),
            &loaded);
        // The base address ends in a slash so that `theme.css` and `glow.js` resolve inside the
        // web directory; without it the last directory name would be dropped.
        webkit_web_view_load_html(view, kPage, "file://" QELVO_WEB_DIR "/");
        spinUntil(loaded);
        // The handler points at `loaded` on this stack frame, so it must go before the function
        // returns. A failed assertion inside `spinUntil` leaves only that function, so this line
        // is reached after a timeout as well.
        g_signal_handler_disconnect(view, handler);
    }

    static void TearDownTestSuite() {
        // Null when there was no display. Both pointers are cleared because the view does not
        // outlive its window.
        if (window) gtk_widget_destroy(window);
        window = nullptr;
        view = nullptr;
    }

    void SetUp() override { QELVO_NEED_SERVICE(view, "a display"); }

    // Taken by reference because callbacks change the flag while the loop runs; a copy would never
    // become true.
    static void spinUntil(const bool& done) {
        gint64 deadline = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
        while (!done && g_get_monotonic_time() < deadline) g_main_context_iteration(nullptr, TRUE);
        // A fatal assertion in a helper returns from the helper only. Callers go on, which is why
        // `run` looks at the flag again afterwards.
        ASSERT_TRUE(done) << "the page did not answer in time";
    }

    // Runs an async function body in the page; it returns a JSON-able value.
    static json run(const std::string& body) {
        // Heap-held: an answer that comes after a timeout must not land on a
        // finished stack frame.
        struct Answer {
            // Whichever side finishes last deletes the answer: `run` when it came in time, the
            // callback when `run` had given up. Both run on the same main context, so the two
            // flags need no lock.
            bool done = false;
            bool abandoned = false;
            std::string text;
        };
        auto* answer = new Answer;
        // The body becomes an async function, so it may use `await` and must end with a `return`.
        // Without one `JSON.stringify` yields undefined, which is not JSON and would make the
        // parse below throw.
        const std::string wrapped = "return JSON.stringify(await (async () => {" + body + "})());";
        webkit_web_view_call_async_javascript_function(
            view, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                auto* out = static_cast<Answer*>(data);
                GError* error = nullptr;
                // Gives null and fills `error` when the script throws or its promise is rejected.
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(source), result, &error);
                if (value) {
                    // The text is allocated for the caller and freed with `g_free`, after it has
                    // been copied into the answer.
                    char* text = jsc_value_to_string(value);
                    out->text = text;
                    g_free(text);
                    g_object_unref(value);
                } else {
                    // The message goes through `dump` because it can contain quotes or line
                    // breaks. The result is an object with an `error` key, which `run` turns into
                    // a test failure.
                    out->text = std::string("{\"error\":") + json(error->message).dump() + "}";
                    g_error_free(error);
                }
                out->done = true;
                // After a timeout nobody else holds the answer, so it is released here. Otherwise
                // `run` still has to read the text and deletes it.
                if (out->abandoned) delete out;
            },
            answer);
        spinUntil(answer->done);
        if (!answer->done) {
            // The callback still holds the pointer, so the answer cannot be deleted yet. The null
            // returned here also fails the caller's comparison.
            answer->abandoned = true;
            return nullptr;
        }
        json result = json::parse(answer->text);
        delete answer;
        // The `error` key is reserved for script failures: a body that returned an object with
        // such a key would be reported as failed.
        if (result.is_object() && result.contains("error")) ADD_FAILURE() << result["error"];
        return result;
    }

    // Shared by the glow cases: synthetic pointer events and frame waits.
    static std::string glowScript(const std::string& body) {
        // Old glow values are removed first, so an empty string in a result means that nothing was
        // written in this case. `at` turns fractions of an element into page coordinates: 0.25
        // across the 400px panel is its left edge plus 100. `frame` resolves after callbacks
        // requested earlier for the same frame, so their writes can be read then. The `finally`
        // stops the glow even when the body returns early or throws, which means `stop` can run
        // twice.
        return R"(
            const frame = () => new Promise(r => requestAnimationFrame(() => r()));
            const byId = id => document.getElementById(id);
            const glow = id => ["--gx", "--gy", "--gl"].map(p => byId(id).style.getPropertyValue(p));
            const at = (id, fx, fy) => {
                const r = byId(id).getBoundingClientRect();
                return [r.left + r.width * fx, r.top + r.height * fy];
            };
            const send = (id, [x, y], type = "pointermove", pointerType = "mouse") =>
                byId(id).dispatchEvent(new PointerEvent(type,
                    { bubbles: true, clientX: x, clientY: y, pointerType }));
            for (const el of document.querySelectorAll(".panel, .av-quick, .gselect-menu"))
                for (const p of ["--gx", "--gy", "--gl"]) el.style.removeProperty(p);
            const stop = startPointerGlow();
            try {)" +
               body + R"(} finally { stop(); })";
    }

    static GtkWidget* window;
    static WebKitWebView* view;
};

// They start as null, and stay so when the suite's setup finds no display.
GtkWidget* Page::window = nullptr;
WebKitWebView* Page::view = nullptr;

// One computed value to look up. An empty `pseudo` measures the element itself, and `desktop`
// decides whether the root element carries the `is-desktop` class.
struct StyleCase {
    const char* html;  // the element to measure carries data-probe
    const char* pseudo;
    const char* property;
    bool desktop;
    const char* expected;
};

TEST_F(Page, RulesApplyAsComputedStyles) {
    // Custom properties come back as the text in the sheet, such as "#2E7DF7", while ordinary
    // colours come back as rgb. A child of a panel has an `--lg-b` of 12px like any bare element,
    // so the panel's own 16px is not inherited. The checkbox mark is turned by 45 degrees, whose
    // sine and cosine are both 0.707107. On the desktop the layout's top padding equals the title
    // bar's height, 34px.
    const StyleCase cases[] = {
        {"<div data-probe></div>", "", "--blue", false, "#2E7DF7"},
        {"<div data-probe></div>", "", "--lg-b", false, "12px"},
        {"<div class='panel' data-probe></div>", "", "--lg-b", false, "16px"},
        {"<div class='panel' data-probe></div>", "", "border-radius", false, "22px"},
        {"<div class='panel' data-probe></div>", "", "backdrop-filter", false, "blur(16px) saturate(1.55)"},
        {"<div class='sidebar' data-probe></div>", "", "backdrop-filter", false, "blur(18px) saturate(1.58)"},
        {"<div class='gselect-menu' data-probe></div>", "", "backdrop-filter", false,
         "blur(12px) saturate(1.65)"},
        {"<div class='panel' data-probe></div>", "::before", "opacity", false, "0.5"},
        {"<div class='panel'><div data-probe></div></div>", "", "--lg-b", false, "12px"},
        {"<div class='page-head'><h1 data-probe>x</h1></div>", "", "font-size", false, "25px"},
        {"<button class='btn' data-probe>x</button>", "", "min-height", false, "34px"},
        {"<button class='btn primary' data-probe>x</button>", "", "background-color", false,
         "rgb(36, 112, 238)"},
        {"<button class='btn primary' disabled data-probe>x</button>", "", "background-color", false,
         "rgba(46, 125, 247, 0.18)"},
        {"<button class='btn ghost danger' data-probe>x</button>", "", "color", false, "rgb(228, 72, 77)"},
        {"<input type='checkbox' checked data-probe>", "::after", "transform", false,
         "matrix(0.707107, 0.707107, -0.707107, 0.707107, 0, 0)"},
        {"<table><tr><th data-probe>x</th></tr></table>", "", "text-transform", false, "uppercase"},
        {"<div class='cmd' data-probe></div>", "", "white-space", false, "pre-wrap"},
        {"<span class='dot s-blocked' data-probe></span>", "", "background-color", false, "rgb(228, 72, 77)"},
        {"<div class='grid3' data-probe></div>", "", "column-gap", false, "16px"},
        {"<div class='titlebar' data-probe></div>", "", "display", false, "none"},
        {"<div class='titlebar' data-probe></div>", "", "display", true, "flex"},
        {"<div class='titlebar' data-probe></div>", "", "height", true, "34px"},
        {"<div class='app-layout' data-probe></div>", "", "padding-top", false, "14px"},
        {"<div class='app-layout' data-probe></div>", "", "padding-top", true, "34px"},
        {"<div class='auth-screen' data-probe></div>", "", "padding-top", true, "58px"},
        {"<div class='toast-layer' data-probe></div>", "", "top", false, "40px"},
        {"<div class='toast-layer' data-probe></div>", "", "top", true, "72px"},
        {"<div class='toast-layer' data-probe></div>", "", "pointer-events", false, "none"},
        {"<div class='gselect-menu' data-probe></div>", "", "animation-name", false, "gselect-in"},
        {"<div class='toast' data-probe></div>", "", "animation-duration", false, "0.42s"},
    };
    for (const StyleCase& c : cases) {
        // The markup and the names are inserted as dumped JSON strings, which are valid script
        // literals, so quotes in them cannot end the literal early. The second argument of
        // `toggle` forces the class on or off. The value is read before the probe is removed,
        // since a computed style follows its element, and then both probe and class are cleared
        // for the next case.
        json value =
            run(std::string(R"(
            document.documentElement.classList.toggle("is-desktop", )") +
                (c.desktop ? "true" : "false") + R"();
            const probes = document.getElementById("probes");
            probes.innerHTML = )" +
                json(c.html).dump() + R"(;
            const el = probes.querySelector("[data-probe]");
            const value = getComputedStyle(el, )" +
                json(c.pseudo).dump() + R"().getPropertyValue()" + json(c.property).dump() + R"().trim();
            probes.innerHTML = "";
            document.documentElement.classList.remove("is-desktop");
            return value;)");
        EXPECT_EQ(value, json(c.expected))
            << c.html << c.pseudo << " " << c.property << (c.desktop ? " (desktop)" : "");
    }
}

// Real focus and hover belong to whichever test window is in front, so the
// deeper frost is set directly: what matters is that it interpolates.
TEST_F(Page, DeeperFrostInterpolatesInsteadOfJumping) {
    // Reading `rest` first gives the new panel a computed style, which a transition needs as its
    // starting point. If the values jumped there would be no running animations and `moving` would
    // be empty. Finishing the animations avoids waiting for them, and the list is sorted because
    // their order is not what is tested.
    json result = run(R"(
        const probes = document.getElementById("probes");
        probes.innerHTML = "<div class='panel'></div>";
        const panel = probes.firstChild;
        const filter = () => getComputedStyle(panel).getPropertyValue("backdrop-filter");
        const rest = filter();
        panel.style.setProperty("--lg-d", "2px");
        panel.style.setProperty("--lg-sd", "8%");
        const moving = panel.getAnimations().map(a => a.transitionProperty).sort();
        panel.getAnimations().forEach(a => a.finish());
        const settled = filter();
        probes.innerHTML = "";
        return [rest, moving, settled];)");
    // The settled frost is the resting one plus the two offsets: 16px + 2px = 18px and 1.55 + 8% =
    // 1.63. The raw string needs its own delimiter because the values contain a closing
    // parenthesis followed by a quote.
    EXPECT_EQ(result, json::parse(R"j(["blur(16px) saturate(1.55)", ["--lg-d", "--lg-sd"],
                                       "blur(18px) saturate(1.63)"])j"));
}

// Scripts run inside `glowScript`, so they can use its helpers. `glow` gives the three inline
// properties `--gx`, `--gy` and `--gl` in that order, the last being "1" for lit and "0" for put
// out.
struct GlowCase {
    const char* name;
    const char* script;  // ends by returning what it observed
    // JSON text. An empty string in it stands for a property that was not written, which differs
    // from a "0" written to put the glow out.
    const char* expected;
};

// Every case starts with no glow values written and the glow started.
TEST_F(Page, PointerGlow) {
    // In the burst of 100 events nothing is written before the frame, and then three properties
    // are written once. The position is that of the last event, 99 / 100 = "99.00%". In the
    // stopping case `--gx` and `--gy` stay empty because the pending update was cancelled before
    // it ran, while `--gl` is "0". Events are sent to an element by id, so that element is their
    // target whatever the coordinates say.
    const GlowCase cases[] = {
        {"follows the pointer, unclamped at the left edge", R"(
            send("panel", at("panel", 0, 0.5));
            await frame();
            const edge = glow("panel");
            send("panel", at("panel", 0.25, 0.75));
            await frame();
            return [edge, glow("panel")];)",
         R"([["0.00%", "50.00%", "1"], ["25.00%", "75.00%", "1"]])"},
        {"moves to the nearest surface and puts the old one out", R"(
            send("panel", at("panel", 0.5, 0.9));
            await frame();
            send("quick", at("quick", 0.5, 0.5));
            await frame();
            const nested = [glow("panel")[2], glow("quick")[2]];
            send("menu", at("menu", 0.5, 0.5));
            await frame();
            const menu = [glow("quick")[2], glow("menu")[2]];
            send("plain", at("plain", 0.5, 0.5));
            await frame();
            return [nested, menu, glow("menu")[2]];)",
         R"([["0", "1"], ["0", "1"], "0"])"},
        {"ignores touch", R"(
            send("panel", at("panel", 0.5, 0.5), "pointermove", "touch");
            send("panel", at("panel", 0.5, 0.5), "pointerdown", "touch");
            await frame();
            return glow("panel");)",
         R"(["", "", ""])"},
        {"goes out when the window loses focus or the pointer leaves the page", R"(
            send("panel", at("panel", 0.5, 0.5), "pointerdown");
            await frame();
            const lit = glow("panel")[2];
            window.dispatchEvent(new FocusEvent("blur"));
            await frame();
            const blurred = glow("panel")[2];
            send("panel", at("panel", 0.5, 0.5));
            await frame();
            const relit = glow("panel")[2];
            byId("panel").dispatchEvent(new PointerEvent("pointerout", { bubbles: true, relatedTarget: null }));
            await frame();
            return [lit, blurred, relit, glow("panel")[2]];)",
         R"(["1", "0", "1", "0"])"},
        {"writes once per frame however many events come", R"(
            const original = CSSStyleDeclaration.prototype.setProperty;
            let writes = 0;
            CSSStyleDeclaration.prototype.setProperty = function (...args) {
                ++writes;
                return original.apply(this, args);
            };
            try {
                for (let i = 0; i < 100; ++i) send("panel", at("panel", i / 100, 0.5));
                const beforeFrame = writes;
                await frame();
                return [beforeFrame, writes, glow("panel")[0]];
            } finally {
                CSSStyleDeclaration.prototype.setProperty = original;
            })",
         R"([0, 3, "99.00%"])"},
        {"stopping cancels the pending update, puts the glow out and stops listening", R"(
            send("panel", at("panel", 0.5, 0.5));
            stop();
            await frame();
            const afterStop = glow("panel");
            send("panel", at("panel", 0.5, 0.5));
            await frame();
            return [afterStop, glow("panel")];)",
         R"([["", "", "0"], ["", "", "0"]])"},
    };
    for (const GlowCase& c : cases) {
        // Names the case in every failure below, including those raised inside `run`.
        SCOPED_TRACE(c.name);
        // Both sides are compared as parsed JSON, so spacing in the expected text does not matter.
        EXPECT_EQ(run(glowScript(c.script)), json::parse(c.expected));
    }
}

// The page gets the interface's font stacks without the families this
// machine lacks; the engine must draw every text as it would with the full
// stacks.
TEST_F(Page, CutFontStacksDrawAsTheFullOnes) {
    // Must stay alive and unchanged for the rest of the test, because the two match objects point
    // into it.
    const std::string cut = qelvo::desktop::installedFontStacks(readFile(QELVO_WEB_DIR "/theme.css"));
    std::smatch sans, mono;
    // The capture runs up to the semicolon, so it is the whole list of families.
    ASSERT_TRUE(std::regex_search(cut, sans, std::regex(R"(--sans: ([^;]+);)"))) << cut;
    ASSERT_TRUE(std::regex_search(cut, mono, std::regex(R"(--mono: ([^;]+);)"))) << cut;
    // With only the generic family left, the comparison would say little about the cutting.
    EXPECT_NE(sans[1], "sans-serif") << "no installed family is kept";
    // Each text is measured once with the page's own full stack and once with the cut one, in a
    // span that is removed again. The cut stacks are inserted as dumped strings because family
    // names can be quoted.
    json widths = run(R"js(
        const probes = document.getElementById("probes");
        const width = (family, weight, text) => {
            const span = document.createElement("span");
            span.style.cssText = `font-family: ${family}; font-weight: ${weight}; font-size: 20px`;
            span.textContent = text;
            probes.append(span);
            const w = span.getBoundingClientRect().width;
            span.remove();
            return w;
        };
        const out = [];
        for (const [full, cut] of [["var(--sans)", )js" +
                      json(sans[1].str()).dump() + R"js(],
                                   ["var(--mono)", )js" +
                      json(mono[1].str()).dump() + R"js(]])
            for (const weight of [400, 500, 700])
                for (const text of ["QELVO Tools 0123 Wg", "字幕协同工作台", "登录 · Sign in"])
                    out.push([width(full, weight, text), width(cut, weight, text)]);
        return out;)js");
    // Two stacks, three weights and three texts make 18 pairs. The check is fatal because an empty
    // or null answer would let the loop below pass without comparing anything.
    ASSERT_EQ(widths.size(), 18u);
    // The widths must be equal to the last digit: the same fonts lay out the same text
    // identically, and a different font would usually give another width.
    for (const auto& pair : widths) EXPECT_EQ(pair[0], pair[1]);
}

TEST(FontStacks, KeepOnlyWhatTheEngineWouldTake) {
    // The invented families appear with double quotes, single quotes and none, to cover each way
    // of writing a name. Generic and system names such as `-apple-system` and `ui-monospace` are
    // kept.
    const std::string theme = R"(:root {
  --sans: "QELVO No Such Family", -apple-system, "Noto Sans CJK SC", Nosuchfamilyqelvo, sans-serif;
  --mono: ui-monospace, 'QELVO No Such Mono', monospace;
  --other: "QELVO No Such Family";
})";
    // The comparison is exact, so the order of the families is checked too. `--other` does not
    // appear in the result at all.
    EXPECT_EQ(qelvo::desktop::installedFontStacks(theme),
              ":root {\n  --sans: -apple-system, \"Noto Sans CJK SC\", sans-serif;\n"
              "  --mono: ui-monospace, monospace;\n}\n");
}

// A misspelt token silently falls back to nothing, so every custom property
// the sheet reads must be one it defines.
TEST(FirstPage, WritesTheStyleSheetsAndTheScreenIn) {
    // Stands in for reading a style sheet: it knows one address and returns nothing for any other,
    // which must leave that link as it is.
    auto sheet = [](std::string_view href) -> std::optional<std::string> {
        if (href == "./a.css") return "a{}";
        return std::nullopt;
    };
    // The known sheet is linked on both sides of the unknown one. Each link has to be replaced in
    // its own place, since the order of sheets decides which rule wins.
    std::string index =
        R"(<head><link rel="stylesheet" href="./a.css"><link rel="stylesheet" href="./b.css">)"
        R"(<link rel="stylesheet" href="./a.css"></head><body><div id="root"></div></body>)";
    EXPECT_EQ(qelvo::desktop::firstPage(index, sheet, "<p>x</p>"),
              R"(<head><style>a{}</style><link rel="stylesheet" href="./b.css"><style>a{}</style></head>)"
              R"(<body><div id="root"><p>x</p></div></body>)");
}

TEST(ThemeSheet, EveryCustomPropertyUsedIsDefined) {
    const std::string css = readFile(QELVO_WEB_DIR "/theme.css");
    // An unreadable file would come back empty and leave nothing to check, so the test would pass
    // without this line.
    ASSERT_FALSE(css.empty());
    std::set<std::string> defined;
    // The name must follow the start of the text, a semicolon, a brace or white space, and be
    // followed by a colon. In "{--blue: #2E7DF7" that captures `--blue`, while the name in
    // "var(--blue)" comes after a parenthesis and is not taken for a definition.
    const std::regex definition(R"((?:^|[;{\s])(--[a-z0-9-]+)\s*:)");
    for (auto it = std::sregex_iterator(css.begin(), css.end(), definition); it != std::sregex_iterator();
         ++it)
        defined.insert((*it)[1]);
    // A registration such as "@property --lg-b {" has no colon after the name, so the first
    // pattern does not find it.
    const std::regex registered(R"(@property\s+(--[a-z0-9-]+))");
    for (auto it = std::sregex_iterator(css.begin(), css.end(), registered); it != std::sregex_iterator();
         ++it)
        defined.insert((*it)[1]);
    // Captures the name right after the parenthesis, so a fallback behind a comma does not matter:
    // "var(--a, 1px)" still requires `--a` to be defined.
    const std::regex use(R"(var\((--[a-z0-9-]+))");
    // The check inside is not fatal, so one run reports every undefined name, once for each use.
    for (auto it = std::sregex_iterator(css.begin(), css.end(), use); it != std::sregex_iterator(); ++it)
        EXPECT_TRUE(defined.count((*it)[1])) << (*it)[1] << " is used but never defined";
}

}  // namespace
