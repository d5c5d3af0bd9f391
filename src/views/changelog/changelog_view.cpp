/*
 * Builds the changelog page as a plain element tree: a head with the running version and a link to
 * the home page, then one section for each release in the order the notes come in. The view builds
 * this tree on its first render and hands back the same node on later ones, so the notes and the
 * home page address are read once per showing. Nothing here reads the store or asks for the edit
 * right.
 */
#include "views/changelog/changelog_view.h"

#include "views/changelog/home_page.h"

namespace qelvo::views::changelog {

namespace {

using ui::el;
using ui::NodePtr;

// `kind` is put on both the box and its tag as a class, so one word styles the whole group. The
// function does not look at whether `items` is empty: an empty list would still show its tag, so
// callers test first.
NodePtr section(const std::vector<std::string>& items, const char* kind, const char* tag) {
    auto list = el("ul");
    for (const auto& item : items) list.child(el("li").text(item));
    return el("div")
        .cls("release-section")
        .cls(kind)
        .child(el("span").cls("release-tag").cls(kind).text(tag))
        .child(list);
}

NodePtr entry(const ReleaseNote& note) {
    // The version is the key among the sections, so it must be unique in the list: a duplicate key
    // makes diffing the tree fail.
    auto out = el("section").key(note.version).cls("release").attr("data-version", note.version);
    out.child(el("div")
                  .cls("release-head")
                  .child(el("span").cls("release-version").text("v" + note.version))
                  .child(el("span").cls("release-date").text(note.date)));
    for (const auto& highlight : note.highlights)
        out.child(el("p").cls("release-highlight").text("· " + highlight));
    // Groups without items are left out, so a release with only fixes shows one tag and no empty
    // lists.
    if (!note.added.empty()) out.child(section(note.added, "added", "✨ 新增"));
    if (!note.changed.empty()) out.child(section(note.changed, "changed", "🔧 优化"));
    if (!note.fixed.empty()) out.child(section(note.fixed, "fixed", "🐞 修复"));
    if (!note.weight.empty()) out.child(el("div").cls("release-weight").text("关于体积：" + note.weight));
    return out;
}

class ChangelogView final : public ui::View {
public:
    NodePtr render() override {
        // The tree is kept because its inputs do not change while the view is shown.
        if (!tree_) tree_ = renderChangelog(releaseNotes());
        return tree_;
    }

private:
    NodePtr tree_;  // fixed at build time: built once per showing
};

}  // namespace

NodePtr renderChangelog(const std::vector<ReleaseNote>& notes) {
    auto head =
        el("div")
            .cls("page-head")
            .child(el("div")
                       .child(el("h1")
                                  .text("更新日志")
                                  .child(el("span")
                                             .cls("pill")
                                             .cls("version-pill")
                                             .title("当前版本（构建程序时写入）")
                                             .text(std::string("v") + appVersion)))
                       .child(el("div").cls("sub").cls("muted").text(
                           "每一版能用上的新能力都在这里。版本号遵循语义化版本（主版本.功能.修复）。"))
                       .child(el("a")
                                  .cls("btn")
                                  .cls("home-link")
                                  .attr("href", homePageUrl())
                                  .attr("target", "_blank")
                                  .attr("rel", "noopener noreferrer")
                                  .text("打开官网")));
    auto out = el("div").cls("changelog").child(head);
    for (const auto& note : notes) out.child(entry(note));
    return out;
}

// The context goes unused, since the view needs no service and no state.
std::unique_ptr<ui::View> makeChangelogView(ui::ViewContext&) { return std::make_unique<ChangelogView>(); }

}  // namespace qelvo::views::changelog
