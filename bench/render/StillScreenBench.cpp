// The processor share a still screen costs: the client on the demo server's login screen,
// headless at 1080 x 1920 and in a 540 x 960 window under Xvfb, beside bench_present_baseline
// (the smallest SDL program clearing and presenting 30 frames a second) in the same run. Each
// benchmark runs its program for a few seconds to settle and then measures its processor
// seconds per second (counter cpu_share, in percent of one core) over the next ones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// This settling time is for the client; the baseline benchmarks pass 1 second instead.
constexpr double kSettleSeconds = 6;
constexpr double kMeasureSeconds = 10;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Adds the user and system time the kernel has charged to the process so far; child processes it
// starts are not counted in these two fields.
double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The program's name stands in brackets and may itself hold blanks or brackets, so splitting
    // starts after the last ')'. Field 0 is then the process state, and fields 11 and 12 are the
    // user and system ticks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 0; i < 13 && fields >> field; ++i)
        if (i == 11 || i == 12)
            ticks += std::stol(field);
    // At 100 ticks a second, 250 ticks give 2.5 seconds.
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

// Runs args[0], which must be a path because execv does not search PATH, with env added to the
// inherited environment. The caller must reap the returned process, through Stop or waitpid.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& out)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        // putenv keeps the pointer it is given, so the strings must stay alive until execv; the
        // child's copy of env does.
        for (const std::string& e : env)
            ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv needs the closing null and returns only on failure; _exit then ends the child
        // without running the exit handlers inherited from the benchmark.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void Stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
}

// The share of one core, in percent, the program takes after it has settled.
double Share(const std::vector<std::string>& args, const std::vector<std::string>& env, double settle)
{
    const pid_t pid = Spawn(args, env, "/dev/null");
    std::this_thread::sleep_for(std::chrono::duration<double>(settle));
    const double c0 = CpuSeconds(pid), t0 = Now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
    // Divides by the time really elapsed, since a sleep may overrun: 0.3 processor seconds over 10
    // give 3.
    const double share = 100 * (CpuSeconds(pid) - c0) / (Now() - t0);
    int status = 0;
    // A program that has already ended is reaped by this call, so Stop must run only for one still
    // alive.
    const bool ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended)
        Stop(pid);
    // No real share is negative, so -1 tells Report that the program ended early.
    return ended ? -1 : share;
}

// Keeps a demo server running for the object's lifetime; port stays empty if its addresses never
// appear in its output.
struct Server {
    pid_t pid = -1;
    std::string port, assets;
    fs::path folder = fs::temp_directory_path() / ("norvash-still-" + std::to_string(::getpid()));
    Server()
    {
        fs::create_directories(folder);
        pid = Spawn(
            { NORVASH_DEMO_SERVER, "--port", "0", "--http-port", "0", "--log", (folder / "server.log").string() }, {},
            folder / "server.out");
        // Waits up to 100 x 100 ms, about 10 seconds, rereading the whole output each time.
        for (int i = 0; i < 100 && port.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::ifstream in(folder / "server.out");
            std::string text((std::istreambuf_iterator<char>(in)), {});
            std::smatch m;
            if (std::regex_search(text, m, std::regex(R"(Game server on 127\.0\.0\.1:(\d+)\nAsset server on (\S+))")))
                port = m[1], assets = m[2];
        }
    }
    ~Server()
    {
        // The server is stopped first, so it no longer writes into the folder being removed.
        Stop(pid);
        fs::remove_all(folder);
    }
    std::vector<std::string> Client(const std::string& name, std::vector<std::string> extra) const
    {
        std::vector<std::string> args { NORVASH_CLIENT, "--server", "127.0.0.1:" + port, "--assets", assets,
            "--data-dir", (folder / name).string() };
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

struct Display {
    pid_t pid = -1;
    // Falls between :90 and :189; process 12345 gets :135.
    std::string name = ":" + std::to_string(90 + ::getpid() % 100);
    Display()
    {
        pid = Spawn({ "/usr/bin/Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }, {}, "/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    ~Display() { Stop(pid); }
};

void Report(benchmark::State& state, double share)
{
    if (share < 0) {
        state.SkipWithError("the program ended early");
        return;
    }
    // The measuring is already done; the loop only hands over its nominal length, and the result
    // is the counter.
    for (auto _ : state)
        state.SetIterationTime(kMeasureSeconds);
    state.counters["cpu_share"] = share;
}

void BM_StillLoginHeadless(benchmark::State& state)
{
    Server server;
    if (server.port.empty())
        return state.SkipWithError("the demo server did not start");
    Report(state,
        Share(server.Client("headless", { "--headless", "--size", "1080x1920" }), { "SDL_AUDIODRIVER=dummy" },
            kSettleSeconds));
}
// A fixed single iteration keeps the library from repeating the loop to fill its minimum time.
BENCHMARK(BM_StillLoginHeadless)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_PresentBaselineHeadless(benchmark::State& state)
{
    Report(state, Share({ NORVASH_PRESENT_BASELINE, "headless", "1080", "1920" }, {}, 1));
}
BENCHMARK(BM_PresentBaselineHeadless)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_StillLoginWindow(benchmark::State& state)
{
    if (!fs::exists("/usr/bin/Xvfb"))
        return state.SkipWithError("no Xvfb");
    Display display;
    Server server;
    if (server.port.empty())
        return state.SkipWithError("the demo server did not start");
    // The window fits within the 1280 x 1024 virtual screen.
    Report(state,
        Share(server.Client("window", { "--size", "540x960" }), { "DISPLAY=" + display.name, "SDL_AUDIODRIVER=dummy" },
            kSettleSeconds));
}
BENCHMARK(BM_StillLoginWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_PresentBaselineWindow(benchmark::State& state)
{
    if (!fs::exists("/usr/bin/Xvfb"))
        return state.SkipWithError("no Xvfb");
    Display display;
    Report(state, Share({ NORVASH_PRESENT_BASELINE, "window", "540", "960" }, { "DISPLAY=" + display.name }, 1));
}
BENCHMARK(BM_PresentBaselineWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
