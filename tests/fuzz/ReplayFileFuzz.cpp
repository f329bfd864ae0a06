// The recorded packet file, whatever is on disk: the reader finds each record, the end or the
// truncation, and never reads a frame longer than its buffer.
#include "net/RecordingFile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace norvash;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path file
        = std::filesystem::temp_directory_path() / ("norvash-fuzz-replay-" + std::to_string(::getpid()) + ".bin");
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), long(size));
    RecordingReader reader(file);
    std::vector<uint8_t> buffer(RecordingReader::kMaxFrame);
    for (int records = 0; records < 100000; ++records) {
        int32_t time = 0;
        if (reader.ReadTime(time) != RecordingReader::Result::Ok)
            break;
        size_t length = 0;
        if (reader.ReadFrame(buffer, length) != RecordingReader::Result::Ok)
            break;
        if (length < 4 || length > buffer.size())
            std::abort();
    }
    (void)RecordingReader::Summarize(file);
    return 0;
}
