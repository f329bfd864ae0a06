/*
 * Gives the audio tests a folder to run shell commands in, whole-file reads and writes of raw
 * bytes, and an estimate of a tone's pitch from its samples.
 */
#include "tests/engine/audio/AudioFiles.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace norvash::test {

bool AudioFiles::Run(const std::string& command) const
{
    // The cd and the command are joined by &&, so the command does not run elsewhere if the folder
    // cannot be entered.
    std::string line = "cd '" + folder_.Path().string() + "' && " + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

std::vector<uint8_t> AudioFiles::Read(const std::string& name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void AudioFiles::Write(const std::string& name, std::span<const uint8_t> bytes) const
{
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

double ToneFrequency(std::span<const float> interleaved, int channels, int frequency)
{
    size_t frames = interleaved.size() / static_cast<size_t>(channels);
    int crossings = 0;
    for (size_t i = 1; i < frames; ++i) {
        float a = interleaved[(i - 1) * static_cast<size_t>(channels)];
        float b = interleaved[i * static_cast<size_t>(channels)];
        // Zero counts as positive, so a silent channel has no crossings and gives 0.
        if ((a < 0) != (b < 0))
            ++crossings;
    }
    // A tone crosses zero twice per period: 800 crossings in 8000 frames at 8000 Hz are 400
    // periods in one second, so 400 Hz.
    return crossings / 2.0 / (static_cast<double>(frames) / frequency);
}

} // namespace norvash::test
