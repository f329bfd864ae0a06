#include "net/Recorder.h"

#include "engine/core/Log.h"
#include "engine/loop/Time.h"
#include "net/PacketType.h"
#include "net/TCP.h"

#include <cmath>
#include <cstdio>
#include <system_error>

namespace norvash {

namespace {

// The link as the controller sees it, with what it sends recorded on the way.
class RecordingConnection : public BaseConnection {
public:
    RecordingConnection(std::shared_ptr<TCP::Connection> link, std::shared_ptr<Recorder> recorder)
        : link_(std::move(link))
        , recorder_(std::move(recorder))
    { }

    void Send(OutPacket packet) override
    {
        // The link fills in the length field as it queues the packet; the copy gets the same.
        std::vector<uint8_t> frame(packet.GetBuffer().begin(), packet.GetBuffer().begin() + packet.GetLength());
        if (frame.size() >= 4) {
            size_t payload = frame.size() - 4;
            frame[2] = static_cast<uint8_t>(payload & 0xFF);
            frame[3] = static_cast<uint8_t>((payload >> 8) & 0xFF);
        }
        link_->Send(std::move(packet));
        recorder_->Sent(frame);
    }

private:
    std::shared_ptr<TCP::Connection> link_;
    std::shared_ptr<Recorder> recorder_;
};

} // namespace

std::shared_ptr<BaseConnection> Recorder::CreateConnection(const std::string& host, int32_t port, PacketHandler action)
{
    if (!folder)
        return TCP::CreateConnection(host, port, std::move(action));
    auto recorder = std::make_shared<Recorder>(*folder);
    auto link = TCP::CreateConnection(host, port, [recorder, action](const Endpoint* remote, InPacket* packet) {
        if (packet)
            recorder->Received(packet->GetReader().Bytes());
        if (action)
            action(remote, packet);
    });
    return std::make_shared<RecordingConnection>(std::move(link), std::move(recorder));
}

Recorder::Recorder(std::filesystem::path dir)
    : dir_(std::move(dir))
    , openedAt_(Now())
{ }

int32_t Recorder::Now()
{
    // Rounded down, so that a replay with the same frame steps finds each frame due in the frame
    // in which it arrived, never one later.
    // The game clock is a sum of steps and may fall a hair short of a whole millisecond that it
    // has reached; that hair is not taken away.
    return static_cast<int32_t>(std::floor(Time::GameTime() * 1000.0 + 1e-4));
}

std::string Recorder::FileName(int number)
{
    char name[16];
    std::snprintf(name, sizeof name, "%06d", number);
    return name;
}

int Recorder::NextNumber(const std::filesystem::path& dir)
{
    int highest = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int number = 0;
        size_t digits = 0;
        while (digits < name.size() && digits < 9 && name[digits] >= '0' && name[digits] <= '9')
            number = number * 10 + (name[digits++] - '0');
        if (digits > 0 && number > highest)
            highest = number;
    }
    return highest + 1;
}

bool Recorder::Open()
{
    if (received_)
        return true;
    if (failed_)
        return false;
    std::error_code ec;
    std::filesystem::create_directories(dir_ / "sent", ec);
    if (ec) {
        Fail("cannot make the folder " + (dir_ / "sent").string() + ": " + ec.message());
        return false;
    }
    const std::string name = FileName(NextNumber(dir_));
    received_ = std::make_unique<RecordingWriter>(dir_ / name);
    sent_ = std::make_unique<RecordingWriter>(dir_ / "sent" / name);
    if (!received_->IsOpen() || !sent_->IsOpen()) {
        Fail("cannot write " + (received_->IsOpen() ? sent_->File() : received_->File()).string());
        return false;
    }
    Log::Info("Recording to " + received_->File().string());
    // The file starts with an empty time frame stamped when the link opened: the client ignores
    // it, and a replay, which delivers the first frame of a file at once, keeps the wait for the
    // server's first frame.
    const uint8_t opened[4] = { 0x2A, PacketType::time, 0, 0 };
    if (!received_->Write(openedAt_, opened)) {
        Fail("cannot write " + received_->File().string());
        return false;
    }
    for (const auto& [time, frame] : pendingSent_)
        if (!sent_->Write(time, frame)) {
            Fail("cannot write " + sent_->File().string());
            return false;
        }
    pendingSent_.clear();
    pendingSent_.shrink_to_fit();
    return true;
}

void Recorder::Received(std::span<const uint8_t> frame)
{
    if (!Open())
        return;
    if (!received_->Write(Now(), frame))
        Fail("cannot write " + received_->File().string());
}

void Recorder::Sent(std::span<const uint8_t> frame)
{
    if (failed_)
        return;
    if (!received_) {
        pendingSent_.emplace_back(Now(), std::vector<uint8_t>(frame.begin(), frame.end()));
        return;
    }
    if (!sent_->Write(Now(), frame))
        Fail("cannot write " + sent_->File().string());
}

void Recorder::Fail(const std::string& what)
{
    if (failed_)
        return;
    failed_ = true;
    received_.reset();
    sent_.reset();
    pendingSent_.clear();
    // The log is usually off; a recording that stops must not look like one that worked.
    Log::Error("Recording stopped: " + what);
    std::fprintf(stderr, "norvash: recording stopped: %s\n", what.c_str());
}

} // namespace norvash
