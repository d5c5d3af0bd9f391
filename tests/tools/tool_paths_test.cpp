// The tool path store on a real SQLite file, and the program text it gives
// at the head of a command.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "state/sqlite_storage.h"
#include "tools/catalogue.h"
#include "tools/tool_paths.h"

namespace qelvo::tools {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory, named after the process id and the test, so runs side by side
// never share a database file. Members are built in the order they are declared: dir has to stay
// above storage, whose path is made from it.
class ToolPathStore : public ::testing::Test {
protected:
    fs::path dir =
        fs::temp_directory_path() / ("qelvo-tools-" + std::to_string(::getpid()) + "-" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    state::SqliteKeyValueStorage storage{dir / "storage.sqlite3"};

    // Runs before the fixture's members are destroyed, so storage still exists when its directory
    // goes; nothing may use the store after this.
    void TearDown() override { fs::remove_all(dir); }
    // Reads the store anew on every call, so a test sees what was written last and not an earlier
    // copy of the paths.
    std::string command(std::string_view key) { return toolCommand(readToolPaths(storage), key); }
};

TEST(Catalogue, FiveToolsInOrderWithTheirNames) {
    std::vector<std::string_view> keys, names;
    for (const auto& t : toolCatalogue()) {
        keys.push_back(t.key);
        names.push_back(t.name);
        EXPECT_TRUE(t.home.starts_with("https://")) << t.key;
    }
    EXPECT_EQ(keys,
              (std::vector<std::string_view>{"ffmpeg", "mkvmerge", "makemkvcon", "eac3to", "dgindexnv"}));
    EXPECT_EQ(names,
              (std::vector<std::string_view>{"ffmpeg", "mkvmerge", "makemkvcon", "eac3to", "DGIndexNV"}));
    EXPECT_EQ(findTool("mkvmerge")->label, "MKVToolNix");
    EXPECT_EQ(findTool("dvdfab"), nullptr);
}

// With no path set, a known key gives its catalogue name (dgindexnv becomes DGIndexNV) and an
// unknown key comes back unchanged. toolPath itself answers with an empty string, so the fallback
// to a name belongs to toolCommand.
TEST_F(ToolPathStore, WithoutPathsCommandNamesAndUnknownKeys) {
    EXPECT_EQ(command("ffmpeg"), "ffmpeg");
    EXPECT_EQ(command("dgindexnv"), "DGIndexNV");
    EXPECT_EQ(command("dvdfab"), "dvdfab");
    EXPECT_EQ(toolPath(readToolPaths(storage), "ffmpeg"), "");
}

// White space is more than the ASCII blank: a tab and the ideographic space U+3000 call for quotes
// too. Other non-ASCII characters are no reason to quote.
TEST_F(ToolPathStore, PathsQuotedOnlyWhenTheyHoldWhiteSpace) {
    struct Case {
        const char* path;
        const char* command;
    } cases[] = {
        {"D:\\tools\\ffmpeg.exe", "D:\\tools\\ffmpeg.exe"},
        {"C:\\Program Files\\MKVToolNix\\mkvmerge.exe", "\"C:\\Program Files\\MKVToolNix\\mkvmerge.exe\""},
        {"/opt/a\tb/ffmpeg", "\"/opt/a\tb/ffmpeg\""},
        {"/opt/動画\u3000ツール/ffmpeg", "\"/opt/動画\u3000ツール/ffmpeg\""},
        {"/usr/bin/ffmpeg", "/usr/bin/ffmpeg"},
    };
    for (const auto& c : cases) {
        // Every pass overwrites the same key, so a failed write would leave the previous path in
        // place and make the comparison below misleading.
        ASSERT_TRUE(setToolPath(storage, "ffmpeg", c.path));
        EXPECT_EQ(command("ffmpeg"), c.command) << c.path;
    }
}

TEST_F(ToolPathStore, SetTrimsAndBlankRemoves) {
    setToolPath(storage, "eac3to", "  E:\\bin\\eac3to.exe \t");
    setToolPath(storage, "ffmpeg", "/usr/bin/ffmpeg");
    EXPECT_EQ(toolPath(readToolPaths(storage), "eac3to"), "E:\\bin\\eac3to.exe");
    // The doubled backslashes are JSON escapes inside a raw string; the stored path has single
    // ones.
    EXPECT_EQ(*storage.read(toolPathsKey), R"({"eac3to":"E:\\bin\\eac3to.exe","ffmpeg":"/usr/bin/ffmpeg"})");

    // A blank path takes the member out of the object instead of storing an empty string.
    setToolPath(storage, "eac3to", "   ");
    EXPECT_EQ(toolPath(readToolPaths(storage), "eac3to"), "");
    EXPECT_EQ(*storage.read(toolPathsKey), R"({"ffmpeg":"/usr/bin/ffmpeg"})");
}

TEST_F(ToolPathStore, UnusableStoreCountsAsEmptyAndIsReplaced) {
    // Text that does not parse, an array, a bare number, and an object whose members are a number
    // and an empty string all count as no path.
    for (const char* stored : {"not json", "[\"ffmpeg\"]", "42", "{\"ffmpeg\": 5, \"mkvmerge\": \"\"}"}) {
        storage.write(toolPathsKey, stored);
        for (const auto& t : toolCatalogue()) EXPECT_EQ(command(t.key), t.name) << stored;
    }
    storage.write(toolPathsKey, "not json");
    setToolPath(storage, "mkvmerge", "/opt/mkvmerge");
    EXPECT_EQ(*storage.read(toolPathsKey), R"({"mkvmerge":"/opt/mkvmerge"})");
}

TEST_F(ToolPathStore, OtherMembersKeptAsStored) {
    storage.write(toolPathsKey, R"({"ffmpeg":5,"dvdfab":"x"})");
    setToolPath(storage, "eac3to", "/e");
    // Members are written sorted by key, so ffmpeg, stored first, ends up last. Its value 5 is
    // useless as a path but survives the change to another tool.
    EXPECT_EQ(*storage.read(toolPathsKey), R"({"dvdfab":"x","eac3to":"/e","ffmpeg":5})");
}

}  // namespace
}  // namespace qelvo::tools
