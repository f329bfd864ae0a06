/*
 * Gives each test an emptied folder under one temporary folder per run, created on first request
 * and removed or reported when the run ends.
 */
#include "tests/e2e/TestFolder.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace norvash::e2e {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path>& RunFolder()
{
    // Built on first call, so it does not depend on the order in which globals are initialised.
    static std::optional<fs::path> folder;
    return folder;
}

class RunFolderCleanup : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!RunFolder())
            return;
        std::error_code ec;
        if (::testing::UnitTest::GetInstance()->Passed())
            fs::remove_all(*RunFolder(), ec);
        else
            std::printf("The logs and screenshots of this run are in %s\n", RunFolder()->c_str());
    }
};

// Registered before main runs; googletest takes ownership and deletes the object.
[[maybe_unused]] ::testing::Environment* const cleanup = ::testing::AddGlobalTestEnvironment(new RunFolderCleanup);

} // namespace

fs::path TestFolder(const std::string& name)
{
    if (!RunFolder())
        RunFolder() = test::MakeTempFolder("e2e");
    fs::path folder = *RunFolder() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

} // namespace norvash::e2e
