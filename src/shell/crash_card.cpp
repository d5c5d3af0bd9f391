/*
 * Turns a caught exception and the names of the views being drawn into one diagnostic text, and
 * builds the card that shows it. The card puts the full text in its crashlog widget but only a
 * shortened one on screen, and its buttons just forward to the given actions.
 */
#include "shell/crash_card.h"

#include "lib/text/utf8.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace qelvo::shell {

namespace {

constexpr std::size_t shownCharacters = 1600;

std::string demangled(const std::type_info* type) {
    if (!type) return "unknown";
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer has to release it with free
    // rather than delete.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : type->name();
}

}  // namespace

// `error` must not be null, because rethrowing a null exception_ptr is undefined. Rethrowing is
// the way to get back at the type and message.
std::string diagnosticText(std::exception_ptr error, const std::vector<std::string>& viewsOutermostFirst) {
    std::string type = "unknown", message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // typeid on the reference gives the dynamic type, so a thrown std::runtime_error is named
        // as such and not as std::exception.
        type = demangled(&typeid(e));
        message = e.what();
    } catch (...) {
        // The current exception type can only be asked for inside the handler. A thrown int gives
        // "int: " with an empty message.
        type = demangled(abi::__cxa_current_exception_type());
    }
    std::string text = type + ": " + message + "\n\n--- componentStack ---";
    // Walks backwards to list the innermost first: {"Frame", "MainLayout"} gives "in MainLayout",
    // then "in Frame".
    for (auto it = viewsOutermostFirst.rbegin(); it != viewsOutermostFirst.rend(); ++it)
        text += "\n    in " + *it;
    return text;
}

// The click handlers keep their own copies of the actions, so `actions` need not outlive this
// call. All three must be set, since calling an empty std::function throws.
ui::NodePtr renderCrashCard(const std::string& diagnostic, const CrashCardActions& actions) {
    using ui::el;
    return el("div")
        .cls("crash-screen")
        .child(el("span").widget("crashlog", {{"text", "[QELVO] 渲染异常：" + diagnostic}}))
        .child(el("div")
                   .cls("crash-card")
                   .attr("role", "alert")
                   .child(el("h2").text("页面渲染出错"))
                   .child(el("p").text("这是一个未预期的渲染异常，数据仍保存在本地，刷新后可以继续。请把下面"
                                       "的诊断信息反馈给开发。"))
                   .child(el("pre")
                              .cls("crash-diagnostic")
                              .text(std::string(text::firstCharacters(diagnostic, shownCharacters))))
                   .child(el("div")
                              .cls("crash-actions")
                              .child(el("button")
                                         .cls("btn")
                                         .cls("primary")
                                         .text("重新加载")
                                         .onClick([f = actions.reload](const ui::Event&) { f(); }))
                              .child(el("button")
                                         .cls("btn")
                                         .text("重置数据并重载")
                                         .onClick([f = actions.resetAndReload](const ui::Event&) { f(); }))
                              .child(el("button")
                                         .cls("btn")
                                         .text("复制诊断信息")
                                         .onClick([f = actions.copyDiagnostic](const ui::Event&) { f(); }))))
        .build();
}

}  // namespace qelvo::shell
