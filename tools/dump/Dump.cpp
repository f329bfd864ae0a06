// norvash-dump: prints recorded session files (the client's --record, the files it --replays)
// one frame a line: the time stamp, the packet type by name and the decoded payload. Files in a
// folder named "sent" hold what the client sent, whose payloads differ from the server's; --sent
// reads every file that way. --json prints the form of the client's --transcript.
#include "net/InPacket.h"
#include "net/PacketText.h"
#include "net/ProtocolError.h"
#include "net/RecordingFile.h"
#include "net/Transcript.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace norvash {
namespace {

struct Options {
    std::vector<std::string> files;
    bool json = false;
    bool sent = false;
};

void Print(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// What is wrong with a file, after everything before it has been printed.
bool Bad(const std::string& file, uint64_t offset, const std::string& what)
{
    std::fflush(stdout);
    std::fprintf(stderr, "norvash-dump: %s: byte %llu: %s\n", file.c_str(), static_cast<unsigned long long>(offset),
        what.c_str());
    return false;
}

void PrintText(int32_t time, std::span<const uint8_t> frame, PacketDirection direction);

// Prints one file; false when it is not a whole recording.
bool DumpFile(const std::string& file, const Options& options, bool named)
{
    namespace fs = std::filesystem;
    const PacketDirection direction = options.sent || fs::path(file).parent_path().filename() == "sent"
        ? PacketDirection::FromClient
        : PacketDirection::FromServer;
    RecordingReader reader(file);
    if (!reader.IsOpen() || fs::is_directory(file)) {
        std::fflush(stdout);
        std::fprintf(stderr, "norvash-dump: %s: cannot be opened\n", file.c_str());
        return false;
    }
    if (named && !options.json)
        Print("# " + file);

    auto buffer = std::make_unique<uint8_t[]>(RecordingReader::kMaxFrame);
    int32_t time = 0;
    switch (reader.ReadTime(time)) {
    case RecordingReader::Result::Ok:
        break;
    case RecordingReader::Result::End:
        return Bad(file, 0, "the file is empty: no first time stamp");
    case RecordingReader::Result::Truncated:
        return Bad(file, 0, "the file ends inside the first time stamp");
    }
    while (true) {
        size_t length = 0;
        switch (reader.ReadFrame({ buffer.get(), RecordingReader::kMaxFrame }, length)) {
        case RecordingReader::Result::Ok:
            break;
        case RecordingReader::Result::End:
            return Bad(file, reader.Offset(), "a time stamp with no frame after it");
        case RecordingReader::Result::Truncated:
            return Bad(file, reader.Offset(), "the file ends inside a frame");
        }
        if (buffer[0] != 0x2A) {
            char what[64];
            std::snprintf(what, sizeof what, "a frame without its mark 0x2A (0x%02X)", buffer[0]);
            return Bad(file, reader.Offset(), what);
        }
        if (options.json) {
            // The client's --transcript form, so that one reader serves both.
            PacketText::Fields line = PacketText::Fields::object();
            if (named)
                line["file"] = file;
            PacketText::Fields frame
                = Transcript::FrameLine(time, direction, std::span<const uint8_t>(buffer.get(), length));
            for (auto& [name, value] : frame.items())
                line[name] = std::move(value);
            Print(Transcript::Text(line));
        } else {
            PrintText(time, std::span<const uint8_t>(buffer.get(), length), direction);
        }
        switch (reader.ReadTime(time)) {
        case RecordingReader::Result::Ok:
            break;
        case RecordingReader::Result::End:
            return true;
        case RecordingReader::Result::Truncated:
            return Bad(file, reader.Offset(), "the file ends inside a time stamp");
        }
    }
}

// One frame as a line of text: the time stamp, the type's name and the decoded values.
void PrintText(int32_t time, std::span<const uint8_t> frame, PacketDirection direction)
{
    InPacket packet(frame);
    PacketText::Fields fields;
    try {
        fields = PacketText::Decode(packet, direction);
    } catch (const ProtocolError& e) {
        // The file is whole; only this payload does not read as its type says.
        fields = PacketText::Fields::object();
        fields["error"] = e.what();
    }
    Print(std::to_string(time) + " " + PacketText::Line(packet.GetType(), fields));
}

} // namespace
} // namespace norvash

int main(int argc, char** argv)
{
    norvash::Options options;
    CLI::App app { "Prints recorded session files, one frame a line: the time stamp in milliseconds, the packet "
                   "type and its decoded payload.",
        "norvash-dump" };
    app.add_option("FILE", options.files, "Recorded files (the folder given to norvash --record, and its sent/)")
        ->required();
    app.add_flag("--json", options.json,
        "One JSON object a line, values tagged with their kind, as the client's --transcript writes them");
    app.add_flag("--sent", options.sent, "Read every file as frames the client sent (the default inside sent/)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "norvash-dump: %s\n", e.what());
        return 2;
    }
    bool ok = true;
    for (const auto& file : options.files)
        ok = norvash::DumpFile(file, options, options.files.size() > 1) && ok;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
