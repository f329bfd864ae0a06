// Figures ending in _per_item are seconds ("1.2u" is 1.2 us).
// The demo server's two busy paths, each beside its floor measured in the same run:
// - a chat line reaching every player in the lobby (a gui creation message built and queued per
//   player) beside building that message once and copying its bytes to every player;
// - a burst of GUI reports read from a socket, cut into frames and handled by the session,
//   beside cutting the same bytes into frames and doing nothing with them.
#include "net/FrameReader.h"
#include "net/FrameWriter.h"
#include "net/PacketType.h"
#include "tools/demo-server/ClientLink.h"
#include "tools/demo-server/DemoSession.h"
#include "tools/demo-server/Lobby.h"
#include "tools/demo-server/World.h"
#include "tools/demo-server/ServerPackets.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace norvash;
using namespace norvash::demo;

namespace {

// A link that keeps the bytes a real one would queue, and forgets them now and then.
class SinkLink : public BaseConnection {
public:
    void Send(OutPacket packet) override
    {
        FrameWriter::Seal(packet);
        if (bytes.size() > (1 << 20))
            bytes.clear();
        bytes.insert(bytes.end(), packet.GetBuffer().begin(), packet.GetBuffer().begin() + packet.GetLength());
    }
    std::vector<uint8_t> bytes;
};

void Deliver(DemoSession& session, OutPacket packet)
{
    FrameWriter::Seal(packet);
    InPacket in(std::span<const uint8_t>(packet.GetBuffer().data(), packet.GetLength()));
    session.OnPacket(in);
}

OutPacket Report(const std::string& path, const Value& value)
{
    OutPacket p(PacketType::gui);
    p.writeString(path);
    p.writeValue(value);
    return p;
}

void LogIn(DemoSession& session, const std::string& name)
{
    OutPacket init(PacketType::init);
    ValueMap { { "lang", int32_t(0) }, { "width", int32_t(1080) }, { "height", int32_t(1920) } }.Write(init);
    Deliver(session, std::move(init));
    Deliver(session, Report("login.name.text", name));
    Deliver(session, Report("login.play.ok", {}));
}

void BM_ChatToEveryPlayer(benchmark::State& state)
{
    const int players = static_cast<int>(state.range(0));
    Lobby lobby;
    World world;
    std::vector<std::unique_ptr<SinkLink>> links;
    std::vector<std::unique_ptr<DemoSession>> sessions;
    for (int i = 0; i < players; ++i) {
        links.push_back(std::make_unique<SinkLink>());
        sessions.push_back(std::make_unique<DemoSession>(i + 1, *links.back(), lobby, world));
        LogIn(*sessions.back(), "Player" + std::to_string(i));
    }
    for (auto _ : state)
        lobby.Say("Player0: anyone up for a round of dice?");
    state.SetItemsProcessed(state.iterations() * players);
    sessions.clear();
}
BENCHMARK(BM_ChatToEveryPlayer)->Arg(10)->Arg(100)->Arg(1000);

void BM_ChatToEveryPlayerFloor(benchmark::State& state)
{
    const int players = static_cast<int>(state.range(0));
    std::vector<SinkLink> links(static_cast<size_t>(players));
    uint32_t seq = 1;
    for (auto _ : state) {
        OutPacket p = ServerPackets::Gui("lobby.chat.m" + std::to_string(seq++),
            ValueMap { { "type", "Text" }, { "text", "Player0: anyone up for a round of dice?" } });
        FrameWriter::Seal(p);
        for (auto& link : links) {
            if (link.bytes.size() > (1 << 20))
                link.bytes.clear();
            link.bytes.insert(link.bytes.end(), p.GetBuffer().begin(), p.GetBuffer().begin() + p.GetLength());
        }
    }
    state.SetItemsProcessed(state.iterations() * players);
}
BENCHMARK(BM_ChatToEveryPlayerFloor)->Arg(10)->Arg(100)->Arg(1000);

// 256 reports of a player typing, as one burst on the wire.
std::vector<uint8_t> ReportBurst()
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i) {
        OutPacket p = Report(i % 2 ? "lobby.bet.text" : "lobby.wave.ok", i % 2 ? Value("25") : Value());
        FrameWriter::Seal(p);
        bytes.insert(bytes.end(), p.GetBuffer().begin(), p.GetBuffer().begin() + p.GetLength());
    }
    return bytes;
}

void BM_ReceiveReports(benchmark::State& state)
{
    auto burst = ReportBurst();
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    Lobby lobby;
    World world;
    ClientLink link(fds[0], 1, Endpoint {});
    link.SetSession(std::make_unique<DemoSession>(1, link, lobby, world));
    LogIn(*link.Session(), "Ann");
    for (auto _ : state) {
        state.PauseTiming();
        ::send(fds[1], burst.data(), burst.size(), 0);
        std::vector<uint8_t> drain(1 << 16);
        while (::recv(fds[1], drain.data(), drain.size(), MSG_DONTWAIT) > 0) { }
        state.ResumeTiming();
        link.Receive();
        link.Flush();
    }
    state.SetItemsProcessed(state.iterations() * 256);
    ::close(fds[1]);
}
BENCHMARK(BM_ReceiveReports);

void BM_ReceiveReportsFloor(benchmark::State& state)
{
    auto burst = ReportBurst();
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    FrameReader reader;
    size_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::send(fds[1], burst.data(), burst.size(), 0);
        state.ResumeTiming();
        for (;;) {
            auto room = reader.FreeSpace();
            ssize_t n = ::recv(fds[0], room.data(), room.size(), MSG_DONTWAIT);
            if (n <= 0)
                break;
            reader.Commit(static_cast<size_t>(n));
            reader.Cut([&](InPacket&) { ++frames; });
        }
    }
    benchmark::DoNotOptimize(frames);
    state.SetItemsProcessed(state.iterations() * 256);
    ::close(fds[0]);
    ::close(fds[1]);
}
BENCHMARK(BM_ReceiveReportsFloor);

} // namespace

BENCHMARK_MAIN();
