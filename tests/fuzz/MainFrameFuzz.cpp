// Whole received frames applied by Main to a headless client that draws: GUI, pref, key, world
// and camera messages, in any order and with any payload. An error in a message is the link's
// to handle (the real link reports it as lost); here the next frame is handed over instead, so
// that one run reaches deep into a tree that many messages built.
#include "app/ClientScene.h"
#include "assets/Loader.h"
#include "core/Main.h"
#include "engine/core/Log.h"
#include "engine/loop/FrameLoop.h"
#include "engine/platform/sdl/text/SdlTextRasterizer.h"
#include "engine/platform/sdl/video/SdlPlatform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/services/DataFolder.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/DevicePlatform.h"
#include "net/FrameReader.h"
#include "net/PacketType.h"
#include "net/TCP.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

using namespace norvash;

namespace {

class QuietDevice : public DevicePlatform {
public:
    std::vector<std::string> PreferredLanguages() override { return { "en" }; }
    bool OpenUrl(const std::string&) override { return true; }
    void ApplyOrientation(ScreenOrientation) override { }
};

// A listening socket whose accept queue completes the client's connect; the client's end is
// taken and kept open so that the link stays up.
struct Listener {
    int fd = -1;
    int peer = -1;
    uint16_t port = 0;
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    void TakePeer()
    {
        if (peer >= 0)
            ::close(peer);
        peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
};

std::unique_ptr<SdlPlatform> platform;
QuietDevice device;
Listener* listener = nullptr;
long inputs = 0;

void StartClient()
{
    TCP::Destroy();
    Loader::Clear();
    Main::host = "127.0.0.1";
    Main::port = listener->port;
    Scene::Load(ClientScene::kName);
    FrameLoop::RunFrames(2);
    listener->TakePeer();
}

bool Delivered(uint8_t type)
{
    switch (type) {
    case PacketType::gui:
    case PacketType::setObject:
    case PacketType::objectVolume:
    case PacketType::pref:
    case PacketType::key:
    case PacketType::setCamera:
    case PacketType::clearCache:
        return true;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    static const auto data
        = std::filesystem::temp_directory_path() / ("norvash-fuzz-main-" + std::to_string(::getpid()));
    std::filesystem::create_directories(data);
    DataFolder::Set(data);
    Resources::SetRoot(NORVASH_TEST_RESOURCES);
    FrameLoop::SetFixedStep(1.0 / 30);
    PlatformOptions options;
    options.headless = true;
    options.screenSize = Vec2 { 108, 192 };
    std::string error;
    platform = SdlPlatform::Create(options, error);
    if (!platform) {
        std::fprintf(stderr, "no platform: %s\n", error.c_str());
        std::abort();
    }
    DeviceInfo::SetPlatform(&device);
    SdlTextRasterizer::Install();
    // Fontconfig builds its caches at the first lookup and keeps them for the process: made
    // here, they are not taken for a leak of the first input that draws a text.
    (void)TextRasterizer::Current()->Render({ "Warm up \xc3\xa4\xe2\x82\xac", "sans-serif", 16 });
    ClientScene::Register();
    Log::SetEnabled(false);
    listener = new Listener;
    StartClient();
    // libFuzzer ends the process with exit(): the scene goes first, as the client's own exit
    // does, before the statics its components are listed in.
    std::atexit([] {
        Scene::Clear();
        TCP::Destroy();
        platform.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fresh client now and then, so that what earlier inputs built does not pile up.
    if (++inputs % 500 == 0 || !Main::instance)
        StartClient();
    static Endpoint from {};
    FrameReader reader;
    size_t at = 0;
    while (at < size) {
        at += reader.Append({ data + at, size - at });
        auto result = reader.Cut([](InPacket& packet) {
            if (!Delivered(packet.GetType()) || !Main::instance)
                return;
            try {
                Main::instance->OnPacket(&from, &packet);
            } catch (const std::exception&) { }
        });
        if (result == FrameReader::CutResult::BadMark)
            break;
    }
    // The messages take effect: routines, layout, destruction and drawing.
    FrameLoop::RunFrames(2);
    return 0;
}
