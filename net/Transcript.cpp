#include "net/Transcript.h"

#include "engine/core/Log.h"
#include "engine/loop/Time.h"
#include "net/InPacket.h"

#include <cmath>
#include <stdexcept>

namespace norvash {

Transcript::~Transcript()
{
    Close();
}

bool Transcript::Open(const std::filesystem::path& file)
{
    Close();
    file_ = std::fopen(file.c_str(), "w");
    path_ = file;
    return file_ != nullptr;
}

void Transcript::Close()
{
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

const char* Transcript::DirectionName(PacketDirection direction)
{
    return direction == PacketDirection::FromServer ? "in" : "out";
}

int32_t Transcript::Now()
{
    // As the recorder stamps frames: rounded down, keeping a game clock that is a sum of steps
    // from falling a hair short of a millisecond it has reached.
    return static_cast<int32_t>(std::floor(Time::GameTime() * 1000.0 + 1e-4));
}

Transcript::Fields Transcript::FrameLine(int32_t time, PacketDirection direction, std::span<const uint8_t> frame)
{
    Fields line = Fields::object();
    line["time"] = time;
    line["dir"] = DirectionName(direction);
    if (frame.size() < 4) {
        line["error"] = "a frame of " + std::to_string(frame.size()) + " bytes, shorter than its header";
        return line;
    }
    InPacket packet(frame);
    line["type"] = PacketText::TypeName(packet.GetType());
    try {
        Fields fields = PacketText::Decode(packet, direction, ValueForm::Tagged);
        for (auto& [name, value] : fields.items())
            line[name] = std::move(value);
    } catch (const std::exception& e) {
        // ProtocolError for a payload that does not read; anything else is reported alike.
        line["error"] = e.what();
    }
    return line;
}

std::string Transcript::Text(const Fields& line)
{
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Transcript::Write(const Fields& line)
{
    if (!file_)
        return;
    std::string text = Text(line);
    text += '\n';
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size() || std::fflush(file_) != 0) {
        Close();
        // The log is usually off; a transcript that stops must not look like one that worked.
        Log::Error("Transcript stopped: cannot write " + path_.string());
        std::fprintf(stderr, "norvash: transcript stopped: cannot write %s\n", path_.c_str());
    }
}

void Transcript::OnFrame(PacketDirection direction, std::span<const uint8_t> frame)
{
    if (!file_)
        return;
    if (direction == PacketDirection::FromServer && frame.size() >= 2)
        lastReceivedType_ = frame[1];
    Write(FrameLine(Now(), direction, frame));
}

void Transcript::OnFrameFailed(const std::string& error)
{
    if (!file_)
        return;
    Fields line = Fields::object();
    line["time"] = Now();
    line["dir"] = "in";
    line["type"] = PacketText::TypeName(lastReceivedType_);
    line["failed"] = error;
    Write(line);
}

void Transcript::OnLinkLost()
{
    if (!file_)
        return;
    Fields line = Fields::object();
    line["time"] = Now();
    line["link"] = "lost";
    Write(line);
}

} // namespace norvash
