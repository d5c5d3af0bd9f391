// The changelog's form, the built-in release history and the home page setting.
#include "../kit/tree.h"
#include "views/changelog/changelog_view.h"
#include "views/changelog/home_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

namespace qelvo::views::changelog {
namespace {

using kittest::byClass;
using kittest::findAll;
using kittest::hasClass;
using kittest::textOf;
using ui::Node;
using ui::NodePtr;

// Keeps the order of the nodes, so that one comparison checks their number, order and wording.
std::vector<std::string> texts(const std::vector<NodePtr>& nodes) {
    std::vector<std::string> out;
    for (const auto& n : nodes) out.push_back(textOf(n));
    return out;
}

// Gives null when no entry has that version. attr returns a pointer that is null for nodes without
// the attribute, hence the test before the comparison.
NodePtr entryOf(const NodePtr& root, const std::string& version) {
    auto found = findAll(root, [&](const Node& n) {
        const std::string* v = n.attr("data-version");
        return v && *v == version;
    });
    return found.empty() ? nullptr : found.front();
}

TEST(Changelog, HeadShowsTheBuildVersionAndTheHomePageLink) {
    ::unsetenv("QELVO_HOME_URL");
    NodePtr root = renderChangelog(releaseNotes());
    auto h1 = findAll(root, [](const Node& n) { return n.tag == "h1"; });
    ASSERT_EQ(h1.size(), 1u);
    // The version is spelled out and has to be changed with each release; the checks below follow
    // appVersion and the newest note instead.
    EXPECT_EQ(textOf(h1[0]), "更新日志v1.1.0");
    NodePtr pill = byClass(root, "version-pill").at(0);
    EXPECT_EQ(textOf(pill), std::string("v") + appVersion);
    EXPECT_EQ(std::string(appVersion), releaseNotes().front().version);
    EXPECT_TRUE(pill->attr("title")->starts_with("当前版本（"));
    EXPECT_EQ(textOf(byClass(root, "sub").at(0)),
              "每一版能用上的新能力都在这里。版本号遵循语义化版本（主版本.功能.修复）。");
    NodePtr link = byClass(root, "home-link").at(0);
    EXPECT_EQ(link->tag, "a");
    EXPECT_EQ(textOf(link), "打开官网");
    EXPECT_EQ(*link->attr("href"), "https://qelvo.tools/");
    EXPECT_EQ(*link->attr("target"), "_blank");
}

TEST(Changelog, SectionsAppearInOrderAndOnlyWhenFilled) {
    // The fields after the date are highlights, additions, improvements, corrections and the note
    // on size. 2.0.0 fills them all, 1.9.0 has additions alone, and 1.8.0 leaves out additions and
    // corrections, so that gaps in different places are covered.
    const std::vector<ReleaseNote> notes = {
        {"2.0.0", "2027-01-02", {"一", "二"}, {"加"}, {"改"}, {"修"}, "小"},
        {"1.9.0", "2027-01-01", {}, {"加"}, {}, {}, ""},
        {"1.8.0", "2026-12-31", {"只有亮点"}, {}, {"改"}, {}, "x"},
    };
    NodePtr root = renderChangelog(notes);
    EXPECT_EQ(texts(byClass(root, "release-version")),
              (std::vector<std::string>{"v2.0.0", "v1.9.0", "v1.8.0"}));

    NodePtr full = entryOf(root, "2.0.0");
    EXPECT_EQ(texts(byClass(full, "release-date")), std::vector<std::string>{"2027-01-02"});
    EXPECT_EQ(texts(byClass(full, "release-highlight")), (std::vector<std::string>{"· 一", "· 二"}));
    EXPECT_EQ(texts(byClass(full, "release-tag")), (std::vector<std::string>{"✨ 新增", "🔧 优化", "🐞 修复"}));
    EXPECT_EQ(texts(byClass(full, "release-weight")), std::vector<std::string>{"关于体积：小"});

    NodePtr bare = entryOf(root, "1.9.0");
    EXPECT_TRUE(byClass(bare, "release-highlight").empty());
    EXPECT_TRUE(byClass(bare, "release-weight").empty());
    EXPECT_EQ(texts(byClass(bare, "release-tag")), std::vector<std::string>{"✨ 新增"});

    EXPECT_EQ(texts(byClass(entryOf(root, "1.8.0"), "release-tag")), std::vector<std::string>{"🔧 优化"});
    // Highlights are not a release-section: index 0 is the additions, so index 1 holds the
    // improvements.
    auto items = findAll(byClass(full, "release-section").at(1), [](const Node& n) { return n.tag == "li"; });
    EXPECT_EQ(texts(items), std::vector<std::string>{"改"});
}

TEST(Changelog, TheBuiltInHistoryIsWellFormed) {
    const auto& notes = releaseNotes();
    ASSERT_FALSE(notes.empty());
    // regex_match has to cover the whole string, so a suffix as in 1.2.3-beta does not pass.
    const std::regex version(R"(\d+\.\d+\.\d+)"), date(R"(\d{4}-\d{2}-\d{2})");
    std::set<std::string> seen;
    for (const auto& note : notes) {
        EXPECT_TRUE(std::regex_match(note.version, version)) << note.version;
        EXPECT_TRUE(std::regex_match(note.date, date)) << note.version;
        // insert reports false in second for a version already in the set.
        EXPECT_TRUE(seen.insert(note.version).second) << "twice: " << note.version;
        EXPECT_FALSE(note.weight.empty()) << note.version;
        EXPECT_FALSE(note.highlights.empty() && note.added.empty()) << note.version;
    }
    // Newest first.
    auto parts = [](const std::string& v) {
        // Versions compare as numbers: 0.10.0 gives {0, 10, 0}, which is above {0, 9, 0}, while as
        // text "0.10.0" would sort below "0.9.0".
        std::array<int, 3> p{};
        std::sscanf(v.c_str(), "%d.%d.%d", &p[0], &p[1], &p[2]);
        return p;
    };
    for (std::size_t i = 1; i < notes.size(); ++i)
        EXPECT_GT(parts(notes[i - 1].version), parts(notes[i].version)) << notes[i].version;
    // 0.3.0 has highlights and additions only; 0.2.0 no corrections.
    NodePtr root = renderChangelog(notes);
    EXPECT_EQ(texts(byClass(entryOf(root, "0.3.0"), "release-tag")), std::vector<std::string>{"✨ 新增"});
    EXPECT_EQ(texts(byClass(entryOf(root, "0.2.0"), "release-tag")),
              (std::vector<std::string>{"✨ 新增", "🔧 优化"}));
}

// Addresses with http or https are taken as they are; an unset or empty variable and the other
// schemes tried here give the default. The variable belongs to the whole process, so the test
// unsets it at the end for those that run after it.
TEST(HomePage, TheSettingIsAWebAddressOrTheDefault) {
    struct Case {
        const char* set;
        std::string expected;
    } cases[] = {
        {nullptr, "https://qelvo.tools/"},
        {"", "https://qelvo.tools/"},
        {"https://example.org/qelvo/", "https://example.org/qelvo/"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        {"file:///etc/passwd", "https://qelvo.tools/"},
        {"javascript:alert(1)", "https://qelvo.tools/"},
    };
    for (const auto& c : cases) {
        // A null entry means that the variable is unset, as opposed to set to an empty string.
        // setenv must not be given null, and neither must the stream below.
        if (c.set)
            ::setenv("QELVO_HOME_URL", c.set, 1);
        else
            ::unsetenv("QELVO_HOME_URL");
        EXPECT_EQ(homePageUrl(), c.expected) << (c.set ? c.set : "(unset)");
    }
    ::unsetenv("QELVO_HOME_URL");
}

}  // namespace
}  // namespace qelvo::views::changelog
