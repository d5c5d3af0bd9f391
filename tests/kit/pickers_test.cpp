/*
 * Checks how the path pickers translate between their callers and the system dialogs. The fake
 * records each request and answers at once from a preset list, so both the request and the outcome
 * can be read right after the call.
 */
#include "ui/kit/pickers.h"

#include <gtest/gtest.h>

using namespace qelvo;
using namespace qelvo::ui::kit;

namespace {

struct FakeDialogs : platform::Dialogs {
    std::vector<platform::OpenDialog> requests;
    std::vector<std::string> answer;
    void open(platform::OpenDialog request, std::function<void(std::vector<std::string>)> done) override {
        requests.push_back(std::move(request));
        done(answer);
    }
    void message(std::string, std::function<void()> done) override { done(); }
    void confirm(std::string, std::function<void(bool)> done) override { done(false); }
};

}  // namespace

TEST(Pickers, DefaultPathIsTrimmedAndBlankMeansNone) {
    struct Case {
        const char* given;
        std::optional<std::string> expected;
    };
    // Only the outer blanks go; the space inside "/opt/my tools/" and its final slash stay.
    const Case cases[] = {
        {"", std::nullopt},
        {" \t\n ", std::nullopt},
        {"  /home/sub/tools  ", "/home/sub/tools"},
        {"/opt/my tools/", "/opt/my tools/"},
    };
    for (const auto& c : cases) {
        FakeDialogs dialogs;
        // The fake answers even here, with an empty list, so the picker has to cope with a null
        // callback.
        pickDirectory(dialogs, "选择目录", c.given, nullptr);
        ASSERT_EQ(dialogs.requests.size(), 1u);
        EXPECT_EQ(dialogs.requests[0].defaultPath, c.expected) << c.given;
        EXPECT_EQ(dialogs.requests[0].title, "选择目录");
        EXPECT_EQ(dialogs.requests[0].choose, platform::OpenDialog::Choose::Directory);
    }
}

TEST(Pickers, TheFirstChosenPathOrNothing) {
    struct Case {
        std::vector<std::string> chosen;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"/usr/bin/ffmpeg"}, "/usr/bin/ffmpeg"},
        {{"/a", "/b"}, "/a"},
    };
    for (const auto& c : cases) {
        FakeDialogs dialogs;
        dialogs.answer = c.chosen;
        // The outer optional tells whether the callback ran at all, the inner one whether it
        // brought a path. A cancelled dialog must still call back, with no path.
        std::optional<std::optional<std::string>> got;
        pickFile(dialogs, "选择 ffmpeg", "/usr/bin",
                 [&](std::optional<std::string> p) { got = std::move(p); });
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.expected);
        EXPECT_EQ(dialogs.requests.at(0).choose, platform::OpenDialog::Choose::File);
    }
}
