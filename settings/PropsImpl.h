#pragma once

#include "engine/scene/Handle.h"
#include "engine/services/ScreenOrientation.h"
#include "net/ValueMap.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace norvash {

class Camera;
class Canvas;

// The settings' side effects: the defaults written at start-up, the init map sent to the
// server, and the three display settings applied after every change: "canvas" (the UI canvas's
// scale factor), "camera" (world zoom: one world unit covers 16 times "camera" screen pixels)
// and "orientation" (0 automatic, 1 portrait, anything else landscape).
class PropsImpl {
public:
    // The canvas and the camera the display settings apply to; the main controller hands them
    // over when the scene is built. An empty handle is skipped.
    static inline Handle<Canvas> canvas;
    static inline Handle<Camera> camera;

    // The world camera's distance on the depth axis, from which the field of view is worked out.
    static constexpr float cameraDistance = -10;
    static constexpr int32_t defaultPort = 20202;

    // Writes the defaults that are missing ("lang", "gui", "host" with "port"), then applies the
    // display settings.
    static void Init();
    // The stored settings followed by the device facts "version", "platform", "id", "width" and
    // "height", which replace stored settings of those names.
    static ValueMap Get();
    // Props::Set, then the display settings are applied again, whatever the key. A setting
    // whose storing would make the init message longer than one message can carry is refused
    // with an error, and the stored settings stay as they were.
    static void Set(std::string_view key, const Value& value);
    // Whether the init map, with key set to value, still fits one init message (or is not
    // longer than it is now).
    static bool FitsInitMessage(std::string_view key, const Value& value);
    static std::string GetPlatform() { return "android"; }
    // The default game server host, a build setting.
    static std::string DefaultHost();

    // The three apply steps: the canvas, then the orientation, then the camera, whose field of
    // view depends on the screen's height as the orientation leaves it. The field of view also
    // follows every later change of the screen's size.
    static void ApplyDisplay();
    static void UpdateCanvas();
    static void UpdateCamera();
    static void UpdateOrientation();

    // The value of "lang" for a system language code: 1 Russian, 2 Ukrainian, 0 any other.
    static int32_t LanguageSetting(std::string_view languageCode);
    // The vertical field of view in degrees that shows screenHeight / (16 * zoom) world units
    // over the screen's height from the camera's distance.
    static float FieldOfView(int screenHeight, int32_t zoom);
    static ScreenOrientation OrientationOf(int32_t setting);
};

} // namespace norvash
