/*
 * Checks the SQLite key-value storage against real files in temporary folders, and the rule that
 * picks the default file. Values are written through one object and read through a second after
 * the first has closed, so they must come from disk. An unusable path has to leave an object that
 * reports itself closed and refuses work.
 */
#include "state/sqlite_storage.h"

#include "support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qelvo::state {
namespace {

using testing::TempDir;

TEST(SqliteStorage, ValuesSurviveReopeningTheFile) {
    TempDir dir;
    // The nested folder does not exist yet, so the storage has to create it, and with no access
    // for the group, as checked at the end.
    auto file = dir.path / "nested" / "storage.sqlite3";
    {
        SqliteKeyValueStorage kv(file);
        ASSERT_TRUE(kv.isOpen());
        EXPECT_FALSE(kv.read("qelvo.state.v1"));
        EXPECT_TRUE(kv.write("qelvo.state.v1", "one"));
        EXPECT_TRUE(kv.write("qelvo.state.v1", "two"));
        // The quote in the key would break a statement built by pasting text together. The
        // explicit length keeps the zero byte, where a plain literal would stop after "a".
        EXPECT_TRUE(kv.write("k'; DROP TABLE kv; --", std::string("a\0b", 3)));
        EXPECT_TRUE(kv.write("qelvo.guest.v1", "1"));
        EXPECT_TRUE(kv.remove("qelvo.guest.v1"));
        EXPECT_TRUE(kv.remove("never-there"));
    }
    SqliteKeyValueStorage kv(file);
    EXPECT_EQ(kv.read("qelvo.state.v1"), "two");
    EXPECT_EQ(kv.read("k'; DROP TABLE kv; --"), std::string("a\0b", 3));
    EXPECT_FALSE(kv.read("qelvo.guest.v1"));
    auto perms = std::filesystem::status(dir.path / "nested").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::group_all, std::filesystem::perms::none);
}

TEST(SqliteStorage, AFileThatCannotBeOpenedReadsNothingAndRefusesWrites) {
    TempDir dir;
    std::filesystem::create_directories(dir.path / "is-a-folder");
    SqliteKeyValueStorage kv(dir.path / "is-a-folder");
    EXPECT_FALSE(kv.isOpen());
    EXPECT_FALSE(kv.read("a"));
    EXPECT_FALSE(kv.write("a", "b"));
}

TEST(SqliteStorage, DefaultPathFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The environment belongs to the whole process, so the old value is copied before setenv can
    // invalidate the pointer, and a variable that was unset is unset again.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/data/here", 1);
    EXPECT_EQ(defaultStoragePath(), "/data/here/qelvo/storage.sqlite3");
    setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(defaultStoragePath(), "/home/u/.local/share/qelvo/storage.sqlite3");
    setenv("HOME", home.c_str(), 1);
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace qelvo::state
