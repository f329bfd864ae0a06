// Costs of the TCP link over loopback, each beside a plain program doing the same work:
// - receive throughput of frames of 16 bytes and 1 KiB, cut and dispatched by the link,
//   beside a plain recv loop reading the same byte stream; and for 1 KiB the same blocks of
//   frames, already waiting, taken by each in turn in one run;
// - the same at 30 frames a second, one update a frame, beside a plain recv loop at the same
//   pace with the same share of each frame;
// - the cut and dispatch alone, in memory, beside a walk over the same frames;
// - an update that finds nothing to read, beside the bare readiness polls.
// Figures ending in _per_frame or _per_update are seconds ("12.3n" is 12.3 ns).
#include "net/FrameReader.h"
#include "net/TCP.h"
#include "tests/support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace norvash;

namespace {

std::vector<uint8_t> Frames(size_t payload, size_t total)
{
    std::vector<uint8_t> bytes;
    while (bytes.size() + payload + 4 <= total) {
        bytes.insert(bytes.end(), { 0x2A, 0x05, uint8_t(payload), uint8_t(payload >> 8) });
        for (size_t i = 0; i < payload; ++i)
            bytes.push_back(uint8_t(i));
    }
    return bytes;
}

// A loopback server whose accepted end sends a block of frames over and over from its own
// thread, as fast as the receiver takes them.
class Feeder {
public:
    explicit Feeder(size_t payload)
        : block(Frames(payload, 1 << 20))
    { }

    void Start(test::LoopbackPeer accepted)
    {
        peer = std::move(accepted);
        thread = std::thread([this] {
            while (!stop.load(std::memory_order_relaxed))
                if (::send(peer.Handle(), block.data(), block.size(), MSG_NOSIGNAL) <= 0)
                    return;
        });
    }
    ~Feeder()
    {
        stop = true;
        ::shutdown(peer.Handle(), SHUT_RDWR);
        if (thread.joinable())
            thread.join();
    }

    test::LoopbackServer server;
    std::vector<uint8_t> block;

private:
    test::LoopbackPeer peer;
    std::thread thread;
    std::atomic<bool> stop { false };
};

void BM_LinkReceive(benchmark::State& state)
{
    const size_t payload = size_t(state.range(0));
    Feeder feeder(payload);
    int64_t frames = 0;
    auto conn = std::make_shared<TCP::Connection>("127.0.0.1", feeder.server.Port(), [&](const Endpoint*, InPacket* p) {
        if (p)
            benchmark::DoNotOptimize(p->GetType()), ++frames;
    });
    feeder.Start(feeder.server.Accept());
    for (auto _ : state)
        conn->Update();
    state.SetBytesProcessed(frames * int64_t(payload + 4));
    state.counters["frames_per_s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
    state.counters["s_per_frame"]
        = benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LinkReceive)->Arg(16)->Arg(1024)->UseRealTime()->MinTime(1.0);

// Baseline: a plain recv loop into a buffer of the same size, reading the same stream.
void BM_RawReceive(benchmark::State& state)
{
    const size_t payload = size_t(state.range(0));
    Feeder feeder(payload);
    TcpSocket s = TcpSocket::Connect({ 0x7F000001, feeder.server.Port() }, std::chrono::seconds(1));
    feeder.Start(feeder.server.Accept());
    std::vector<uint8_t> buffer(FrameReader::kCapacity);
    int64_t bytes = 0;
    for (auto _ : state)
        bytes += int64_t(s.Receive(buffer));
    state.SetBytesProcessed(bytes);
    double frames = double(bytes) / double(payload + 4);
    state.counters["frames_per_s"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["s_per_frame"]
        = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawReceive)->Arg(16)->Arg(1024)->UseRealTime()->MinTime(1.0);

// The link beside a plain recv loop, each on a loopback connection of its own, taking the
// same block of 1-KiB frames (31 KiB, within the system's first receive window) that is
// already waiting for it: every iteration sends one block to each end (not timed) and times
// each end receiving it, the link by its updates until the last frame is delivered, the loop
// by receives until the last byte is in. With nothing sending while they receive, the figures
// are the receiving side's own work, not the interplay of a sender and a receiver fighting
// over one socket (which moves a rate measured with a live sender by a fifth either way from
// run to run); with the two ends taken in turn (their order swapped every iteration), load
// elsewhere on the machine falls on both alike. Counters: link_bytes_per_second and
// raw_bytes_per_second.
void BM_LinkBesideRaw(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const size_t payload = size_t(state.range(0));
    const std::vector<uint8_t> block = Frames(payload, 31 * 1024);
    const int64_t blockFrames = int64_t(block.size() / (payload + 4));

    test::LoopbackServer linkServer, rawServer;
    int64_t frames = 0;
    auto conn = std::make_shared<TCP::Connection>("127.0.0.1", linkServer.Port(), [&](const Endpoint*, InPacket* p) {
        if (p)
            benchmark::DoNotOptimize(p->GetType()), ++frames;
    });
    test::LoopbackPeer linkPeer = linkServer.Accept();
    TcpSocket raw = TcpSocket::Connect({ 0x7F000001, rawServer.Port() }, std::chrono::seconds(1));
    test::LoopbackPeer rawPeer = rawServer.Accept();
    std::vector<uint8_t> buffer(FrameReader::kCapacity);
    // A send that the receive window cannot take whole fails instead of waiting for ever.
    const timeval limit { 1, 0 };
    for (int fd : { linkPeer.Handle(), rawPeer.Handle() })
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    auto sendBlock = [&](const test::LoopbackPeer& peer) {
        return ::send(peer.Handle(), block.data(), block.size(), MSG_NOSIGNAL) == ssize_t(block.size());
    };
    auto link = [&] {
        const int64_t target = frames + blockFrames;
        const auto start = Clock::now();
        while (frames < target)
            conn->Update();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto plain = [&] {
        size_t got = 0;
        const auto start = Clock::now();
        while (got < block.size())
            got += raw.Receive(buffer);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };

    // Untimed, the first blocks bring both ends' buffers and code into use.
    for (int i = 0; i < 500; ++i)
        if (sendBlock(linkPeer) && sendBlock(rawPeer))
            link(), plain();

    double linkSeconds = 0, rawSeconds = 0;
    bool linkFirst = true;
    for (auto _ : state) {
        if (!sendBlock(linkPeer) || !sendBlock(rawPeer)) {
            state.SkipWithError("a block did not fit the receive window");
            break;
        }
        double first = linkFirst ? link() : plain();
        double second = linkFirst ? plain() : link();
        linkSeconds += linkFirst ? first : second;
        rawSeconds += linkFirst ? second : first;
        state.SetIterationTime(linkFirst ? first : second);
        linkFirst = !linkFirst;
    }
    const double bytes = double(block.size()) * double(state.iterations());
    state.SetBytesProcessed(int64_t(bytes));
    state.counters["link_bytes_per_second"] = bytes / linkSeconds;
    state.counters["raw_bytes_per_second"] = bytes / rawSeconds;
}
BENCHMARK(BM_LinkBesideRaw)->Arg(1024)->UseManualTime()->Iterations(20000);

// At the client's 30 frames a second: one update per frame and the rest of the frame asleep,
// while the server sends 1-KiB frames as fast as they are taken. Each iteration is one frame.
void BM_LinkAt30Fps(benchmark::State& state)
{
    Feeder feeder(1024);
    int64_t frames = 0;
    auto conn = std::make_shared<TCP::Connection>("127.0.0.1", feeder.server.Port(), [&](const Endpoint*, InPacket* p) {
        if (p)
            benchmark::DoNotOptimize(p->GetType()), ++frames;
    });
    feeder.Start(feeder.server.Accept());
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        conn->Update();
        next += std::chrono::microseconds(33333);
        std::this_thread::sleep_until(next);
    }
    state.SetBytesProcessed(frames * 1028);
}
BENCHMARK(BM_LinkAt30Fps)->UseRealTime()->Iterations(60);

// Baseline: a plain recv loop at the same pace, given the same share of each frame: it
// receives until the socket is empty or the share is used, then sleeps to the next frame.
void BM_RawAt30Fps(benchmark::State& state)
{
    Feeder feeder(1024);
    TcpSocket s = TcpSocket::Connect({ 0x7F000001, feeder.server.Port() }, std::chrono::seconds(1));
    feeder.Start(feeder.server.Accept());
    std::vector<uint8_t> buffer(FrameReader::kCapacity);
    int64_t bytes = 0;
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto deadline = std::chrono::steady_clock::now() + TCP::Connection::readShare;
        for (;;) {
            size_t n = s.Receive(buffer);
            bytes += int64_t(n);
            if (n < buffer.size() || std::chrono::steady_clock::now() >= deadline)
                break;
        }
        next += std::chrono::microseconds(33333);
        std::this_thread::sleep_until(next);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_RawAt30Fps)->UseRealTime()->Iterations(60);

// The client's own work per frame, without the socket: a full buffer of frames appended, cut
// and dispatched to a handler that reads the type.
void BM_CutFrames(benchmark::State& state)
{
    const size_t payload = size_t(state.range(0));
    const auto bytes = Frames(payload, FrameReader::kCapacity);
    const size_t count = bytes.size() / (payload + 4);
    FrameReader reader;
    for (auto _ : state) {
        reader.Append(bytes);
        reader.Cut([](InPacket& p) { benchmark::DoNotOptimize(p.GetType()); });
    }
    state.counters["s_per_frame"] = benchmark::Counter(
        double(count) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CutFrames)->Arg(0)->Arg(16)->Arg(64);

// Baseline: the same bytes copied in and walked by their length fields.
void BM_WalkFrames(benchmark::State& state)
{
    const size_t payload = size_t(state.range(0));
    const auto bytes = Frames(payload, FrameReader::kCapacity);
    const size_t count = bytes.size() / (payload + 4);
    std::vector<uint8_t> buffer(FrameReader::kCapacity);
    for (auto _ : state) {
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
        benchmark::DoNotOptimize(buffer.data());
        size_t at = 0, types = 0;
        while (at + 4 <= bytes.size()) {
            types += buffer[at + 1];
            at += 4 + (buffer[at + 2] | (buffer[at + 3] << 8));
        }
        benchmark::DoNotOptimize(types);
    }
    state.counters["s_per_frame"] = benchmark::Counter(
        double(count) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WalkFrames)->Arg(0)->Arg(16)->Arg(64);

// An update of a connected link with nothing to read and nothing to send.
void BM_UpdateIdle(benchmark::State& state)
{
    test::LoopbackServer server;
    TCP::Connection conn("127.0.0.1", server.Port(), [](const Endpoint*, InPacket*) {});
    test::LoopbackPeer peer = server.Accept();
    for (auto _ : state)
        conn.Update();
    state.counters["s_per_update"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateIdle)->UseRealTime();

// Baselines: one readiness poll that does not wait, and one with a 1 microsecond timeout.
void BM_PollBaseline(benchmark::State& state)
{
    test::LoopbackServer server;
    TcpSocket s = TcpSocket::Connect({ 0x7F000001, server.Port() }, std::chrono::seconds(1));
    test::LoopbackPeer peer = server.Accept();
    const bool wait1us = state.range(0) != 0;
    for (auto _ : state) {
        if (wait1us) {
            pollfd p { peer.Handle(), POLLIN, 0 };
            timespec oneMicrosecond { 0, 1000 };
            benchmark::DoNotOptimize(::ppoll(&p, 1, &oneMicrosecond, nullptr));
        } else {
            benchmark::DoNotOptimize(s.Poll());
        }
    }
    state.SetLabel(wait1us ? "ppoll 1us timeout" : "poll without waiting");
    state.counters["s_per_update"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PollBaseline)->Arg(0)->Arg(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
