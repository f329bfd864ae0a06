#include "app/ClientApp.h"

#include "app/ClientScene.h"
#include "app/ScriptRunner.h"
#include "app/ServerScript.h"
#include "assets/Loader.h"
#include "core/FrameTap.h"
#include "core/Inspector.h"
#include "core/InspectorPlatform.h"
#include "core/Main.h"
#include "core/ReplayPlatform.h"
#include "core/ReplayTimeline.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/loop/FrameLoop.h"
#include "engine/loop/Time.h"
#include "engine/platform/sdl/audio/SdlAudioBackend.h"
#include "engine/platform/sdl/device/SdlDevicePlatform.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/services/DataFolder.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/NotificationHandOver.h"
#include "engine/services/ServiceWorker.h"
#include "net/FileConnection.h"
#include "net/Recorder.h"
#include "net/Transcript.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace norvash {

namespace {

// Ends the frame loop once the real-time clock reaches a given time.
class ExitTimer : public FrameService {
public:
    explicit ExitTimer(double at)
        : at_(at)
    { }
    void OnFrameEnd() override
    {
        if (Time::RealTime() >= at_)
            FrameLoop::Quit();
    }

private:
    double at_;
};

// Names the game server in the window's title, "Norvash — host:port", as the server changes
// (start-up, a reconnect); a replay names its folder.
class WindowTitle : public FrameService {
public:
    WindowTitle(SdlPlatform& platform, std::optional<std::string> replayDir)
        : platform_(platform)
        , replayDir_(std::move(replayDir))
    { }
    void OnFrameStart() override
    {
        const std::string& host = Main::host ? *Main::host : kNone;
        if (shown_ && host == shownHost_ && Main::port == shownPort_)
            return;
        shown_ = true;
        shownHost_ = host;
        shownPort_ = Main::port;
        std::string title = "Norvash";
        if (replayDir_)
            title += " — replay of " + *replayDir_;
        else if (Main::port != 0)
            title += " — " + host + ":" + std::to_string(Main::port);
        platform_.SetTitle(title);
        if (Log::IsEnabled())
            Log::Info("Window title " + title);
    }

private:
    static inline const std::string kNone;
    SdlPlatform& platform_;
    std::optional<std::string> replayDir_;
    bool shown_ = false;
    std::string shownHost_;
    uint16_t shownPort_ = 0;
};

// The built-in resources: the folder named on the command line, else the program's own.
std::optional<std::filesystem::path> FindResources(const ClientOptions& options, const char* argv0)
{
    namespace fs = std::filesystem;
    if (options.resourcesDir)
        return fs::is_directory(*options.resourcesDir) ? std::optional<fs::path>(*options.resourcesDir) : std::nullopt;
    return Resources::FindInstalled(argv0);
}

// A replay reads the settings as usual but must never write them back (a replayed pref would
// otherwise rewrite the developer's own): it runs on a copy of the data folder's files, in a
// folder of its own that goes when the run ends.
class ScratchDataFolder {
public:
    ~ScratchDataFolder()
    {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    // Copies what the data folder holds and makes the copy the data folder; false with error set
    // when that cannot be done.
    bool Take(std::string& error)
    {
        namespace fs = std::filesystem;
        const fs::path original = DataFolder::Path();
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "norvash-replay-XXXXXX").string();
        if (ec || !::mkdtemp(pattern.data())) {
            error = "cannot make a folder for the replay's settings";
            return false;
        }
        path_ = pattern;
        for (const char* name : { "prefs.json", "device-id" }) {
            if (!fs::exists(original / name, ec))
                continue;
            fs::copy_file(original / name, path_ / name, ec);
            if (ec) {
                error = "cannot read " + (original / name).string() + ": " + ec.message();
                return false;
            }
        }
        DataFolder::Set(path_);
        return true;
    }

private:
    std::filesystem::path path_;
};

// The built-in resources that every run shows or falls back to; a folder without them would
// give a blank screen.
std::optional<std::string> MissingBuiltIns(const std::filesystem::path& folder)
{
    std::string missing;
    std::error_code ec;
    for (const char* name : { "Loading.spr", "Disconnect.spr", "Unknown.spr", "Unknown.png", "ObjectText.json" })
        if (!std::filesystem::is_regular_file(folder / name, ec))
            missing += (missing.empty() ? "" : ", ") + std::string(name);
    if (missing.empty())
        return std::nullopt;
    return missing;
}

// Whether the settings can be kept in the folder: made if it is not there, and a file written
// and removed in it. Empty when they can; why not otherwise.
std::string WriteProblem(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
        return ec ? ec.message() : "it is not a folder";
    fs::path probe = folder / (".norvash-write-test-" + std::to_string(::getpid()));
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    if (!f)
        return std::strerror(errno);
    const bool written = std::fputc('x', f) != EOF;
    const bool closed = std::fclose(f) == 0;
    const int error = errno;
    fs::remove(probe, ec);
    if (!written || !closed)
        return std::strerror(error);
    return {};
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "norvash: %s\n", message.c_str());
    return 1;
}

} // namespace

int ClientApp::Run(const ClientOptions& options, const char* argv0)
{
    Main::failure.reset();
    // A script is read before anything starts: a bad line is refused like a bad option.
    std::unique_ptr<ScriptRunner> runner;
    if (options.serverScript) {
        std::string problem;
        auto script = ServerScript::Load(*options.serverScript, problem);
        if (!script) {
            std::fprintf(stderr, "norvash: %s\n", problem.c_str());
            return 2;
        }
        runner = std::make_unique<ScriptRunner>(std::move(*script));
    }
    // A script that reads the log takes it, and writes it on to --log's file as well.
    if (runner && runner->ReadsLog()) {
        std::string problem;
        if (!runner->TakeLog(options.logFile, problem))
            return Fail(problem);
    } else if (options.logFile) {
        if (!Log::SetFile(*options.logFile))
            return Fail("cannot write the log to " + *options.logFile);
        Log::SetEnabled(true);
        Main::keepLog = true;
    }

    auto resources = FindResources(options, argv0);
    if (!resources)
        return Fail(options.resourcesDir
                ? "no resources folder at " + *options.resourcesDir
                : "the built-in resources are missing (build the client, or pass --resources DIR)");
    if (auto missing = MissingBuiltIns(*resources))
        return Fail(
            "the resources folder " + resources->string() + " lacks the built-in resources (" + *missing + " missing)");
    Resources::SetRoot(*resources);

    if (options.dataDir) {
        std::error_code ec;
        std::filesystem::create_directories(*options.dataDir, ec);
        if (!std::filesystem::is_directory(*options.dataDir))
            return Fail("cannot use the data folder " + *options.dataDir);
        DataFolder::Set(std::filesystem::path(*options.dataDir));
    }
    // Settings that cannot be written would be lost without a word at the first change; a
    // replay never writes them.
    if (!options.replayDir)
        if (std::string problem = WriteProblem(DataFolder::Path()); !problem.empty())
            return Fail("cannot write the data folder " + DataFolder::Path().string() + ": " + problem
                + " (pass --data-dir DIR to keep the settings elsewhere)");
    ScratchDataFolder scratch;
    if (options.replayDir) {
        std::string problem;
        if (!scratch.Take(problem))
            return Fail(problem);
        FileConnection::folder = std::filesystem::path(*options.replayDir);
        FileConnection::index = 0;
        ReplayTimeline::Reset();
    }
    if (options.recordDir) {
        std::error_code ec;
        std::filesystem::create_directories(*options.recordDir, ec);
        if (!std::filesystem::is_directory(*options.recordDir))
            return Fail("cannot record into " + *options.recordDir);
        Recorder::folder = std::filesystem::path(*options.recordDir);
    }
    // The transcript is open before the first frame, and outlives every reconnect.
    Transcript transcript;
    if (options.transcriptFile) {
        if (!transcript.Open(*options.transcriptFile))
            return Fail("cannot write the transcript to " + *options.transcriptFile);
        FrameTap::Add(&transcript);
    }
    struct TapCleanup {
        Transcript* transcript;
        ~TapCleanup()
        {
            FrameTap::Remove(transcript);
            Inspector::Reset();
        }
    } tapCleanup { &transcript };
    if (options.inspect)
        Inspector::SetOpen(true);
    if (options.assetsUrl)
        Loader::SetBaseUrl(*options.assetsUrl);
    if (options.serverHost) {
        Main::host = *options.serverHost;
        Main::port = options.serverPort;
        // The README's promise: --server leaves the stored server as it is.
        Main::commandLineServer = true;
    }

    PlatformOptions platformOptions;
    platformOptions.headless = options.headless;
    if (options.size)
        platformOptions.screenSize
            = Vec2(static_cast<float>(options.size->first), static_cast<float>(options.size->second));
    platformOptions.fixedStep = options.fixedStep;
    platformOptions.inputScript = options.inputScript.value_or("");
    if (std::error_code ec; std::filesystem::is_regular_file(*resources / "icons" / "norvash.png", ec))
        platformOptions.iconPath = (*resources / "icons" / "norvash.png").string();
    for (const auto& shot : options.screenshots)
        platformOptions.screenshots.push_back({ shot.time, shot.file });
    std::string error;
    std::unique_ptr<SdlPlatform> platform = SdlPlatform::Create(platformOptions, error);
    if (!platform)
        return Fail(error);
    // A replay's seek skips drawing; the loop sees the platform through it.
    std::unique_ptr<ReplayPlatform> replayPlatform;
    if (options.replayDir) {
        replayPlatform = std::make_unique<ReplayPlatform>(*platform);
        FrameLoop::SetPlatform(replayPlatform.get());
    }
    // The script feeds its input right after the platform's events, through the same path.
    if (runner) {
        runner->Attach(*FrameLoop::Platform(), [&platform](const std::filesystem::path& file, std::string& problem) {
            return platform->SaveScreenshot(file.string(), problem);
        });
        FrameLoop::SetPlatform(runner.get());
    }
    // The inspector takes its own events out of the frame's input, the script's included.
    InspectorPlatform inspectorPlatform(*FrameLoop::Platform());
    FrameLoop::SetPlatform(&inspectorPlatform);
    // The colour of the world where nothing is drawn: the GUI's darkest tone.
    platform->SetClearColor(Color { 0.07f, 0.08f, 0.11f, 1 });

    AudioOptions audioOptions;
    audioOptions.headless = options.headless;
    audioOptions.outputWav = options.audioOutFile.value_or("");
    audioOptions.micWav = options.micFile.value_or("");
    std::unique_ptr<AudioBackend> audioBackend;
    if (!options.headless)
        audioBackend = std::make_unique<SdlAudioBackend>();
    if (!AudioMixer::Start(audioOptions, std::move(audioBackend), &error))
        return Fail(error);

    // Languages, links and orientation through SDL; it finds the client's window by itself.
    SdlDevicePlatform devicePlatform;
    DeviceInfo::SetPlatform(&devicePlatform);
    SdlTextRasterizer::Install();
    HttpClient::Instance();
    std::unique_ptr<ExitTimer> exitTimer;
    if (options.exitAfter) {
        exitTimer = std::make_unique<ExitTimer>(*options.exitAfter);
        FrameLoop::AddService(exitTimer.get());
    }

    WindowTitle windowTitle(*platform, options.replayDir);
    FrameLoop::AddService(&windowTitle);

    ClientScene::Register();
    Scene::Load(ClientScene::kName);
    FrameLoop::Run();
    int status = runner ? runner->Finish() : 0;
    // A lost link or a failed start-up ended the run: one line for the user or the script that
    // started the client, and a status of its own (a script's own failure keeps its status).
    if (Main::failure) {
        std::fprintf(stderr, "norvash: %s\n", Main::failure->c_str());
        if (status == 0)
            status = 3;
    }

    Scene::Clear();
    FileConnection::folder.reset();
    Recorder::folder.reset();
    if (exitTimer)
        FrameLoop::RemoveService(exitTimer.get());
    FrameLoop::RemoveService(&windowTitle);
    // Notifications not yet due are shown later by a process of their own; device calls still
    // running (a notification, a link) get a moment to end before the platform goes.
    NotificationHandOver::AtExit();
    ServiceWorker::Instance().Drain(2.0);
    HttpClient::Instance().WaitForLibrary();
    AudioMixer::Stop();
    DeviceInfo::SetPlatform(nullptr);
    FrameLoop::SetPlatform(nullptr);
    return status;
}

} // namespace norvash
