#pragma once

#include "tests/support/TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace norvash::test {

// Sound files for the tests, made at test time with Debian's sox and lame in a fresh folder
// that is removed with the object.
class AudioFiles {
public:
    std::filesystem::path Path(const std::string& name) const { return folder_ / name; }
    // Runs a shell command in the folder; false when it fails.
    bool Run(const std::string& command) const;
    std::vector<uint8_t> Read(const std::string& name) const;
    void Write(const std::string& name, std::span<const uint8_t> bytes) const;

private:
    TempFolder folder_ { "audio" };
};

// The frequency of a tone, from the zero crossings of one channel of interleaved samples.
double ToneFrequency(std::span<const float> interleaved, int channels, int frequency);

} // namespace norvash::test
