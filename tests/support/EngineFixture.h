#pragma once

#include <gtest/gtest.h>

namespace norvash::test {

// Gives each test a fresh engine: an empty scene, clocks at zero, no routines, the log on and
// captured in memory, and the fixed-step loop with a step of 1/30 s. The scene is emptied again
// after the test.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs n frames of the fixed-step loop.
    void RunFrames(int n);
    // Runs frames until the game clock has advanced by at least seconds.
    void RunSeconds(double seconds);

    // The lines logged since the test began, error lines prefixed with "error: ".
    std::vector<std::string> logLines;
    bool Logged(const std::string& line) const;
    bool LoggedPrefix(const std::string& prefix) const;

    static constexpr double kStep = 1.0 / 30;
};

} // namespace norvash::test
