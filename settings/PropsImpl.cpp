#include "settings/PropsImpl.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/services/DeviceInfo.h"
#include "engine/ui/Canvas.h"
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
    UpdateCanvas();
    UpdateCamera();
    UpdateOrientation();
}

ValueMap PropsImpl::Get()
{
    ValueMap map = Props::Get();
    map.Put("version", DeviceInfo::AppVersion());
    map.Put("platform", GetPlatform());
    map.Put("id", DeviceInfo::DeviceId());
    map.Put("width", int32_t { Screen::Width() });
    map.Put("height", int32_t { Screen::Height() });
    return map;
}

void PropsImpl::Set(std::string_view key, const Value& value)
{
    Props::Set(key, value);
    UpdateCanvas();
    UpdateCamera();
    UpdateOrientation();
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
