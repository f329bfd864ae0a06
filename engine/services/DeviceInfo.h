#pragma once

#include "engine/services/ScreenOrientation.h"

#include <optional>
#include <string>
#include <string_view>

namespace norvash {

class DevicePlatform;

// Facts about the device that the client reports or acts on: the system language, the
// application version, an identifier of this installation, the screen size and orientation.
class DeviceInfo {
public:
    static void SetPlatform(DevicePlatform* platform) { platform_ = platform; }
    static DevicePlatform* Platform() { return platform_; }

    // The system language as a lower-case code ("uk", "ru", "en"): from the first of LANGUAGE
    // (its first entry), LC_ALL, LC_MESSAGES and LANG that is set, else from the platform's
    // preferred languages; empty when none is known.
    static std::string SystemLanguage();
    // The language code of a POSIX locale name or a language tag: "uk_UA.UTF-8" and "uk-UA" give
    // "uk"; "C", "POSIX" and "" give "".
    static std::string LanguageOfLocale(std::string_view locale);

    // The project's version, as set in the build.
    static std::string AppVersion();

    // A random identifier made at the first start and kept in the data folder, so it is stable
    // for this installation and says nothing about the machine.
    static std::string DeviceId();
    // Forgets the identifier read, so that the next DeviceId() reads the data folder again.
    static void ForgetDeviceId() { deviceId_.reset(); }

    static void SetOrientation(ScreenOrientation orientation);
    static ScreenOrientation Orientation() { return orientation_; }

private:
    static inline DevicePlatform* platform_ = nullptr;
    static inline std::optional<std::string> deviceId_;
    static inline ScreenOrientation orientation_ = ScreenOrientation::Portrait;
};

} // namespace norvash
