// The client as its users meet it, through the real program and a scripted server on loopback,
// each figure beside the plain program that does the least of the same work, in the same run:
// - start-up: from starting the headless client, told to end after its first frame
//   (--exit-after 0), until it has drawn that frame and closed its link (the first step of its
//   shut-down), until its init message reaches the server, and until it has ended; beside a
//   plain SDL program that opens the same off-screen software renderer, presents once and ends;
//   with the count of shared objects each loads (counted by the dynamic loader's own report),
//   over the whole run and, for the client, by the time its init message has arrived. The
//   first frame is timed in fixed-step mode (BM_ClientFirstFrame), where the loop does not
//   sleep out the rest of the frame before it ends as it does in real time (BM_ClientStartUp);
// - idle: the processor time of three seconds of the client at 30 frames a second with a quiet
//   server, beside the plain program presenting the same frames;
// - the link at 30 frames a second: the bytes a server sending 1-KiB frames as fast as they are
//   taken gets through to the client, beside a plain recv loop at the same pace that spends the
//   same share of each frame.
// Figures starting with s_ are seconds; cpu_share is processor seconds per second.
#include "net/FrameReader.h"
#include "net/TCP.h"
#include "net/TcpSocket.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace norvash;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Child {
    pid_t pid = -1;
    Clock::time_point started;
};

Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {})
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Child c;
    c.started = Clock::now();
    if (posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

struct Ended {
    bool ok = false;
    double wall = 0;
    double cpu = 0;
};

Ended Wait(const Child& c)
{
    int status = 0;
    rusage usage {};
    Ended e;
    if (c.pid < 0 || ::wait4(c.pid, &status, 0, &usage) != c.pid)
        return e;
    e.wall = Since(c.started);
    e.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    e.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return e;
}

// The shared objects a program loads, dlopen included: the dynamic loader reports each one it
// initialises, as it does. `early` is the count once serve has returned (for the client, once
// its init message has arrived, which it sends before drawing its first frame); the result is
// the count of the whole run.
int SharedObjects(std::vector<std::string> args, const std::function<void()>& serve = {}, int* early = nullptr)
{
    static const test::TempFolder folder("bench-e2e-ld");
    const fs::path out = folder.Path() / "ld";
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        fs::remove(entry.path());
    auto count = [&] {
        int n = 0;
        for (const auto& entry : fs::directory_iterator(folder.Path())) {
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                n += line.find("calling init:") != std::string::npos;
        }
        return n;
    };
    Child c = Spawn(args, { "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + out.string() });
    if (serve)
        serve();
    if (early)
        *early = count();
    Wait(c);
    return count();
}

const test::TempFolder& DataFolder()
{
    static const test::TempFolder folder("bench-e2e-data");
    return folder;
}

std::vector<std::string> ClientArgs(uint16_t port, const std::string& exitAfter, bool fixedStep = false)
{
    std::vector<std::string> args { NORVASH_CLIENT, "--headless", "--server", "127.0.0.1:" + std::to_string(port),
        "--resources", NORVASH_RESOURCES, "--data-dir", DataFolder().Path().string(), "--exit-after", exitAfter };
    if (fixedStep)
        args.insert(args.end(), { "--fixed-step", "0.0333" });
    return args;
}

// Reads the client's first frame (its init message) from the accepted end.
bool ReadInit(test::LoopbackPeer& peer)
{
    std::vector<uint8_t> header = peer.Receive(4, std::chrono::seconds(10));
    if (header.size() != 4 || header[0] != 0x2A)
        return false;
    size_t length = header[2] | (header[3] << 8);
    return peer.Receive(length, std::chrono::seconds(10)).size() == length;
}

// Runs the client to the end of its first frame: real-time, it sleeps out the rest of that
// frame before it ends (the frame loop paces every frame, the last too); in fixed-step mode it
// draws the same first frame and never sleeps.
void ClientStartUp(benchmark::State& state, bool fixedStep)
{
    test::LoopbackServer server;
    double toInit = 0, toExit = 0;
    for (auto _ : state) {
        Child c = Spawn(ClientArgs(server.Port(), "0", fixedStep));
        double initAt = 0, closedAt = 0;
        try {
            test::LoopbackPeer peer = server.Accept(std::chrono::seconds(10));
            if (ReadInit(peer))
                initAt = Since(c.started);
            // Told to end after its first frame, the client closes its link as the first step
            // of its shut-down.
            if (peer.PeerClosed(std::chrono::seconds(10)))
                closedAt = Since(c.started);
            Ended e = Wait(c);
            if (!e.ok || initAt == 0 || closedAt == 0) {
                state.SkipWithError("the client did not start, connect and end");
                break;
            }
            state.SetIterationTime(closedAt);
            toInit += initAt;
            toExit += e.wall;
        } catch (const std::exception& e) {
            Wait(c);
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["s_to_init"] = toInit / double(state.iterations());
    state.counters["s_to_exit"] = toExit / double(state.iterations());
    int atInit = 0;
    state.counters["shared_objects"] = SharedObjects(
        ClientArgs(server.Port(), "0", fixedStep),
        [&] {
            try {
                test::LoopbackPeer peer = server.Accept(std::chrono::seconds(10));
                ReadInit(peer);
            } catch (const std::exception&) { }
        },
        &atInit);
    state.counters["shared_objects_at_init"] = atInit;
}

void BM_ClientStartUp(benchmark::State& state)
{
    ClientStartUp(state, false);
}
BENCHMARK(BM_ClientStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ClientFirstFrame(benchmark::State& state)
{
    ClientStartUp(state, true);
}
BENCHMARK(BM_ClientFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlainStartUp(benchmark::State& state)
{
    for (auto _ : state) {
        Ended e = Wait(Spawn({ NORVASH_PLAIN_FIRST_FRAME }));
        if (!e.ok) {
            state.SkipWithError("the plain program failed");
            break;
        }
        state.SetIterationTime(e.wall);
    }
    state.counters["shared_objects"] = SharedObjects({ NORVASH_PLAIN_FIRST_FRAME });
}
BENCHMARK(BM_PlainStartUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ClientIdle(benchmark::State& state)
{
    test::LoopbackServer server;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        Child c = Spawn(ClientArgs(server.Port(), "3"));
        // The server stays connected, and quiet, until the client ends.
        test::LoopbackPeer peer;
        try {
            peer = server.Accept(std::chrono::seconds(10));
            ReadInit(peer);
        } catch (const std::exception&) { }
        Ended e = Wait(c);
        if (!e.ok) {
            state.SkipWithError("the client did not run");
            break;
        }
        cpu += e.cpu;
        wall += e.wall;
        state.SetIterationTime(e.wall);
    }
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
}
BENCHMARK(BM_ClientIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PlainIdle(benchmark::State& state)
{
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        Ended e = Wait(Spawn({ NORVASH_PLAIN_FIRST_FRAME, "90" }));
        if (!e.ok) {
            state.SkipWithError("the plain program failed");
            break;
        }
        cpu += e.cpu;
        wall += e.wall;
        state.SetIterationTime(e.wall);
    }
    state.counters["cpu_share"] = wall > 0 ? cpu / wall : 0;
}
BENCHMARK(BM_PlainIdle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Sends frames of 1 KiB of a type the client does not handle, as fast as the other end takes
// them, counting what it has handed over.
class Flood {
public:
    explicit Flood(test::LoopbackPeer accepted)
        : peer(std::move(accepted))
    {
        for (int i = 0; i < 64; ++i) {
            block.insert(block.end(), { 0x2A, 0xFA, 0x00, 0x04 });
            block.resize(block.size() + 1024, uint8_t(i));
        }
        thread = std::thread([this] {
            while (!stop.load(std::memory_order_relaxed)) {
                ssize_t n = ::send(peer.Handle(), block.data(), block.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent.fetch_add(n, std::memory_order_relaxed);
            }
        });
    }
    ~Flood()
    {
        stop = true;
        ::shutdown(peer.Handle(), SHUT_RDWR);
        thread.join();
    }
    // The bytes taken between one and three seconds from now: the steady state, once the
    // system's buffers are full and every byte sent is a byte the reader took.
    int64_t Window()
    {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        int64_t from = sent.load();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        return sent.load() - from;
    }

private:
    test::LoopbackPeer peer;
    std::vector<uint8_t> block;
    std::thread thread;
    std::atomic<bool> stop { false };
    std::atomic<int64_t> sent { 0 };
};

void BM_ClientLinkAt30Fps(benchmark::State& state)
{
    test::LoopbackServer server;
    int64_t bytes = 0;
    for (auto _ : state) {
        Child c = Spawn(ClientArgs(server.Port(), "4"));
        try {
            test::LoopbackPeer peer = server.Accept(std::chrono::seconds(10));
            ReadInit(peer);
            Flood flood(std::move(peer));
            bytes += flood.Window();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        Wait(c);
        state.SetIterationTime(2.0);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ClientLinkAt30Fps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlainLinkAt30Fps(benchmark::State& state)
{
    test::LoopbackServer server;
    int64_t bytes = 0;
    for (auto _ : state) {
        TcpSocket s = TcpSocket::Connect({ 0x7F000001, server.Port() }, std::chrono::seconds(1));
        std::atomic<bool> done { false };
        std::thread reader([&] {
            std::vector<uint8_t> buffer(FrameReader::kCapacity);
            auto next = Clock::now();
            while (!done) {
                const auto deadline = Clock::now() + TCP::Connection::readShare;
                while (s.Receive(buffer) == buffer.size() && Clock::now() < deadline) { }
                next += std::chrono::microseconds(33333);
                std::this_thread::sleep_until(next);
            }
        });
        {
            Flood flood(server.Accept());
            bytes += flood.Window();
        }
        done = true;
        reader.join();
        state.SetIterationTime(2.0);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainLinkAt30Fps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
