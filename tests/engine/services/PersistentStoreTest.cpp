/*
 * Checks that a store of strings kept in one JSON file survives a save and a reopen, sets aside a
 * file it cannot parse, skips single bad entries and clears old temporary files. The store tests
 * work in a fresh temporary folder: they write or save a file there, open a store on it, and
 * compare the values with the files on disk and, in some, the logged error lines. One test goes
 * through the process-wide instance and the data folder setting, both of which it must put back.
 * The last test covers how that folder is chosen from an explicit path and the environment.
 */
#include "engine/services/PersistentStore.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/DataFolder.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace norvash {
namespace {

class PersistentStoreTest : public test::EngineFixture {
protected:
    test::TempFolder folder;
    // Built from folder, so it must stay declared after it: members are initialized in the order
    // of declaration.
    std::filesystem::path file = folder / "prefs.json";

    std::vector<std::string> FilesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        // The directory iterator gives entries in no set order, so the names are sorted to compare
        // with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(PersistentStoreTest, SavedValuesReadBackInTheNextRun)
{
    // Keys and values that a careless writer would lose: an empty key, an empty value, tabs, a
    // quote, a backslash, a line break and letters outside ASCII.
    const std::vector<std::pair<std::string, std::string>> values = {
        { "port", "i20202" },
        { "", "empty key" },
        { "empty", "" },
        { "names", "a\tb\tc" },
        { "quote\"back\\slash", "line\nbreak" },
        { "язык", "Українська ✓" },
    };
    {
        // The inner block ends this store before the next one opens, so the values read below come
        // from the file.
        PersistentStore store(file);
        for (const auto& [key, value] : values)
            store.SetString(key, value);
        store.SetString("gone", "x");
        store.DeleteKey("gone");
        ASSERT_TRUE(store.Save());
    }
    PersistentStore next(file);
    // The loop below looks up known keys only; the count is what catches an extra entry.
    EXPECT_EQ(next.Values().size(), values.size());
    for (const auto& [key, value] : values)
        EXPECT_EQ(next.GetString(key), value) << key;
    EXPECT_FALSE(next.HasKey("gone"));

    // Parsed here without the store, so that a writer and a reader sharing one mistake would still
    // fail.
    auto parsed = nlohmann::json::parse(test::TempFolder::Read(file));
    EXPECT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed["port"], "i20202") << "the file is a JSON object of strings";
    EXPECT_EQ(FilesInFolder(), std::vector<std::string> { "prefs.json" }) << "no temporary file is left behind";
    EXPECT_TRUE(logLines.empty());
}

TEST_F(PersistentStoreTest, MissingFileIsAnEmptyStoreAndNothingIsWrittenUntilSaved)
{
    // Neither the file nor its folder exists yet, and opening must not create them.
    PersistentStore store(folder / "sub" / "prefs.json");
    EXPECT_TRUE(store.Values().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "sub"));
    store.SetString("k", "v");
    ASSERT_TRUE(store.Save()) << "the folder is made on the first save";
    EXPECT_EQ(PersistentStore(folder / "sub" / "prefs.json").GetString("k"), "v");
    EXPECT_TRUE(logLines.empty());
}

TEST_F(PersistentStoreTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty)
{
    // An object cut short, an empty file, an array, a bare string, and a whole object with text
    // after it. The last shows that a readable beginning is not enough.
    const std::string cases[] = { "{\"port\": \"i20202\"", "", "[\"a\"]", "\"text\"", "{\"a\": \"b\"} trailing" };
    for (const std::string& contents : cases) {
        SCOPED_TRACE(contents);
        // The rounds share their file names, so the copy set aside by the round before goes first;
        // otherwise it could pass for this round's.
        std::filesystem::remove(folder / "prefs.json.bad");
        test::TempFolder::Write(file, contents);
        logLines.clear();
        PersistentStore store(file);
        EXPECT_TRUE(store.Values().empty());
        EXPECT_EQ(test::TempFolder::Read(folder / "prefs.json.bad"), contents);
        // The bad file is moved, not copied, which leaves the name free for the save below.
        EXPECT_FALSE(std::filesystem::exists(file));
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_TRUE(LoggedPrefix("error: Store " + file.string())) << logLines[0];

        store.SetString("k", "v");
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(PersistentStore(file).GetString("k"), "v");
        EXPECT_EQ(test::TempFolder::Read(folder / "prefs.json.bad"), contents) << "the saved store leaves it alone";
    }
}

// An entry that is not a stored text costs that entry alone, with one error line each; the
// file as it was stays beside the store.
TEST_F(PersistentStoreTest, EntryNotInTheStorageFormIsSkippedAndTheOthersKept)
{
    // Two entries are strings and two are not. The strings come back whole, first letter included:
    // "sexample.org" stays "sexample.org".
    const std::string contents = "{\"host\": \"sexample.org\", \"port\": 20202, \"lang\": \"i1\", \"gui\": null}";
    test::TempFolder::Write(file, contents);
    PersistentStore store(file);
    EXPECT_EQ(store.GetString("host"), "sexample.org");
    EXPECT_EQ(store.GetString("lang"), "i1");
    EXPECT_FALSE(store.HasKey("port"));
    EXPECT_FALSE(store.HasKey("gui"));
    ASSERT_EQ(logLines.size(), 2u);
    for (const char* says : { "20202 under \"port\"", "null under \"gui\"" })
        EXPECT_TRUE(std::any_of(logLines.begin(), logLines.end(),
            [&](const std::string& line) { return line.find(says) != std::string::npos; }))
            << says;
    // Unlike a file that cannot be parsed, this one is copied aside and also stays in place.
    EXPECT_EQ(test::TempFolder::Read(folder / "prefs.json.bad"), contents);
    EXPECT_EQ(test::TempFolder::Read(file), contents) << "the store's own file is rewritten only by a save";
}

TEST_F(PersistentStoreTest, FailedSaveReportsAndKeepsTheOldFile)
{
    PersistentStore store(file);
    store.SetString("k", "old");
    ASSERT_TRUE(store.Save());
    // A folder in place of the temporary file makes the write fail the same way a full disk does.
    std::filesystem::create_directory(AtomicFile::TemporaryPath(file, ::getpid()));
    store.SetString("k", "new");
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(LoggedPrefix("error: Store not saved: cannot create "));
    // A second store reads the disk; the first still has "new" in memory, so asking it would prove
    // nothing.
    EXPECT_EQ(PersistentStore(file).GetString("k"), "old");

    // The first save made prefs.json a plain file, so no folder of that name can be made and Save
    // must return false.
    PersistentStore unreachable(folder / "prefs.json" / "prefs.json");
    EXPECT_FALSE(unreachable.Save()) << "a file where the folder should be";
}

TEST_F(PersistentStoreTest, TemporaryFilesOfDeadProcessesAreRemovedOnOpen)
{
    // A child that exits at once gives a process id that was real and is no longer running. It has
    // to be waited for, since an ended child keeps its id until then. It leaves by _exit to skip
    // the exit handlers copied from the test process.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    auto dead = AtomicFile::TemporaryPath(file, child);
    // The parent process runs on during the test, and its id is not this process's own.
    auto alive = AtomicFile::TemporaryPath(file, ::getppid());
    test::TempFolder::Write(dead, "{\"half\": \"writ");
    test::TempFolder::Write(alive, "{}");
    test::TempFolder::Write(folder / "prefs.json.old.tmp", "{}");

    PersistentStore store(file);
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(alive)) << "another running process may be writing it";
    EXPECT_TRUE(std::filesystem::exists(folder / "prefs.json.old.tmp")) << "not a name the store makes";
}

TEST_F(PersistentStoreTest, InstanceReadsPrefsInTheDataFolder)
{
    test::TempFolder::Write(file, "{\"host\": \"sexample.org\"}");
    DataFolder::Set(folder.Path());
    // Drops an instance opened earlier, so that the next call to Instance opens one in the folder
    // just set.
    PersistentStore::Close();
    EXPECT_EQ(PersistentStore::Instance().File(), file);
    EXPECT_EQ(PersistentStore::Instance().GetString("host"), "sexample.org");
    // The instance and the setting outlive this test while the folder does not, so both are reset.
    PersistentStore::Close();
    DataFolder::Set(std::nullopt);
}

TEST(DataFolderTest, CommandLineThenXdgConfigHomeThenHome)
{
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::filesystem::path> given;
        std::filesystem::path expected;
    };
    // An absolute XDG_CONFIG_HOME wins over HOME: "/cfg" gives "/cfg/norvash". Unset, empty or
    // relative, it is passed over for "/home/u/.config/norvash". A given folder beats both and is
    // used as it stands, with no "norvash" added.
    const Case cases[] = {
        { "/cfg", "/home/u", std::nullopt, "/cfg/norvash" },
        { nullptr, "/home/u", std::nullopt, "/home/u/.config/norvash" },
        { "", "/home/u", std::nullopt, "/home/u/.config/norvash" },
        { "relative/cfg", "/home/u", std::nullopt, "/home/u/.config/norvash" },
        { "/cfg", "/home/u", "/given/folder", "/given/folder" },
    };
    for (const Case& c : cases) {
        test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        test::ScopedEnv home("HOME", c.home);
        DataFolder::Set(c.given);
        EXPECT_EQ(DataFolder::Path(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    DataFolder::Set(std::nullopt);
}

} // namespace
} // namespace norvash
