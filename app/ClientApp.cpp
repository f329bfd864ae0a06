#include "app/ClientApp.h"

#include "app/ClientScene.h"
#include "assets/Loader.h"
#include "core/Main.h"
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

#include <cstdio>
#include <filesystem>
#include <memory>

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

// The built-in resources: the folder named on the command line, else the program's own.
std::optional<std::filesystem::path> FindResources(const ClientOptions& options, const char* argv0)
{
    namespace fs = std::filesystem;
    if (options.resourcesDir)
        return fs::is_directory(*options.resourcesDir) ? std::optional<fs::path>(*options.resourcesDir) : std::nullopt;
    return Resources::FindInstalled(argv0);
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "norvash: %s\n", message.c_str());
    return 1;
}

} // namespace

int ClientApp::Run(const ClientOptions& options, const char* argv0)
{
    if (options.logFile) {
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
    Resources::SetRoot(*resources);

    if (options.dataDir) {
        std::error_code ec;
        std::filesystem::create_directories(*options.dataDir, ec);
        if (!std::filesystem::is_directory(*options.dataDir))
            return Fail("cannot use the data folder " + *options.dataDir);
        DataFolder::Set(std::filesystem::path(*options.dataDir));
    }
    if (options.assetsUrl)
        Loader::SetBaseUrl(*options.assetsUrl);
    if (options.serverHost) {
        Main::host = *options.serverHost;
        Main::port = options.serverPort;
    }

    PlatformOptions platformOptions;
    platformOptions.headless = options.headless;
    if (options.size)
        platformOptions.screenSize
            = Vec2(static_cast<float>(options.size->first), static_cast<float>(options.size->second));
    platformOptions.fixedStep = options.fixedStep;
    platformOptions.inputScript = options.inputScript.value_or("");
    for (const auto& shot : options.screenshots)
        platformOptions.screenshots.push_back({ shot.time, shot.file });
    std::string error;
    std::unique_ptr<SdlPlatform> platform = SdlPlatform::Create(platformOptions, error);
    if (!platform)
        return Fail(error);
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

    ClientScene::Register();
    Scene::Load(ClientScene::kName);
    FrameLoop::Run();

    Scene::Clear();
    if (exitTimer)
        FrameLoop::RemoveService(exitTimer.get());
    AudioMixer::Stop();
    DeviceInfo::SetPlatform(nullptr);
    FrameLoop::SetPlatform(nullptr);
    return 0;
}

} // namespace norvash
