#include "settings/PropsImpl.h"

#include "engine/core/Log.h"
#include "engine/loop/FrameLoop.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/services/DeviceInfo.h"
#include "engine/ui/Canvas.h"
#include "net/FrameWriter.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "settings/Props.h"

#include <cmath>

namespace norvash {

namespace {

// The display settings are integers. One holding a float or a string (the server may store
// anything under any name) is read as the default 1, and so is a scale or a zoom below 1, which
// would hide the UI or turn the world camera's view inside out.
int32_t DisplaySetting(const char* name, bool positive)
{
    Value value = Props::Get(name, int32_t { 1 });
    const int32_t* setting = value.TryAs<int32_t>();
    if (!setting) {
        Log::Error(std::string("Wrong type found ") + name + " " + value.ToString());
        return 1;
    }
    if (positive && *setting < 1) {
        Log::Error(std::string("Setting out of range ") + name + " " + value.ToString());
        return 1;
    }
    return *setting;
}

// The device facts of the init map, written over stored settings of the same names.
void PutDeviceFacts(ValueMap& map)
{
    map.Put("version", DeviceInfo::AppVersion());
    map.Put("platform", PropsImpl::GetPlatform());
    map.Put("id", DeviceInfo::DeviceId());
    map.Put("width", int32_t { Screen::Width() });
    map.Put("height", int32_t { Screen::Height() });
}

size_t PayloadOf(const ValueMap& map)
{
    OutPacket packet(PacketType::init);
    map.Write(packet);
    return packet.GetLength() - OutPacket::kHeaderSize;
}

// The world camera's field of view depends on the screen's height, which the user (resizing
// the window) or the orientation setting (turning it) changes: it is worked out again at the
// start of the first frame after every change of the screen's size.
class ScreenWatch final : public FrameService {
public:
    void OnFrameStart() override
    {
        if (Screen::Size() == seen_)
            return;
        seen_ = Screen::Size();
        if (PropsImpl::camera)
            PropsImpl::UpdateCamera();
    }
    void Seen(Vec2 size) { seen_ = size; }

private:
    Vec2 seen_;
};

ScreenWatch& TheScreenWatch()
{
    // Never freed, so that no order of destruction at exit can leave the frame loop holding it.
    static ScreenWatch* watch = new ScreenWatch();
    return *watch;
}

} // namespace

std::string PropsImpl::DefaultHost()
{
    return NORVASH_DEFAULT_HOST;
}

int32_t PropsImpl::LanguageSetting(std::string_view languageCode)
{
    if (languageCode == "ru")
        return 1;
    if (languageCode == "uk")
        return 2;
    return 0;
}

float PropsImpl::FieldOfView(int screenHeight, int32_t zoom)
{
    return FieldOfViewFor(static_cast<float>(screenHeight), static_cast<float>(zoom), -cameraDistance);
}

ScreenOrientation PropsImpl::OrientationOf(int32_t setting)
{
    if (setting == 0)
        return ScreenOrientation::AutoRotation;
    if (setting == 1)
        return ScreenOrientation::Portrait;
    return ScreenOrientation::LandscapeLeft;
}

void PropsImpl::Init()
{
    if (Props::Get("lang", Value()).IsNull())
        Props::Set("lang", LanguageSetting(DeviceInfo::SystemLanguage()));
    if (Props::Get("gui", Value()).IsNull())
        Props::Set("gui", "Flat/");
    // A stored host without a port is left as it is.
    if (Props::Get("host", Value()).IsNull()) {
        Props::Set("host", DefaultHost());
        Props::Set("port", defaultPort);
    }
    ApplyDisplay();
    FrameLoop::AddService(&TheScreenWatch());
}

ValueMap PropsImpl::Get()
{
    ValueMap map = Props::Get();
    PutDeviceFacts(map);
    return map;
}

bool PropsImpl::FitsInitMessage(std::string_view key, const Value& value)
{
    // A removal never grows the message, and a kind that cannot be stored is refused anyway.
    if (value.IsNull() || !Props::Encode(value))
        return true;
    ValueMap after = Props::Stored();
    after.Put(key, value);
    PutDeviceFacts(after);
    size_t size = PayloadOf(after);
    if (size <= FrameWriter::kMaxPayload)
        return true;
    // A store that is over the limit already may still shrink.
    ValueMap now = Props::Stored();
    PutDeviceFacts(now);
    if (size <= PayloadOf(now))
        return true;
    Log::Error("Pref refused " + std::string(key) + ": the init message would hold " + std::to_string(size)
        + " bytes, more than " + std::to_string(FrameWriter::kMaxPayload));
    return false;
}

void PropsImpl::Set(std::string_view key, const Value& value)
{
    if (FitsInitMessage(key, value))
        Props::Set(key, value);
    ApplyDisplay();
}

void PropsImpl::ApplyDisplay()
{
    UpdateCanvas();
    // The orientation may turn the screen, and the field of view depends on its height.
    UpdateOrientation();
    UpdateCamera();
    TheScreenWatch().Seen(Screen::Size());
}

void PropsImpl::UpdateCanvas()
{
    int32_t scale = DisplaySetting("canvas", true);
    if (Canvas* target = canvas.Get())
        target->scaleFactor = static_cast<float>(scale);
}

void PropsImpl::UpdateCamera()
{
    int32_t zoom = DisplaySetting("camera", true);
    if (Camera* target = camera.Get())
        target->fieldOfView = FieldOfView(Screen::Height(), zoom);
}

void PropsImpl::UpdateOrientation()
{
    DeviceInfo::SetOrientation(OrientationOf(DisplaySetting("orientation", false)));
}

} // namespace norvash
