#pragma once

#include "engine/services/ScreenOrientation.h"

#include <string>
#include <vector>

namespace norvash {

// What the device services need from a platform backend (SDL on desktop, later Android). With
// none set, the services fall back to the environment and do nothing visible.
class DevicePlatform {
public:
    virtual ~DevicePlatform() = default;
    // The user's languages, most preferred first, as lower-case codes ("uk", "en").
    virtual std::vector<std::string> PreferredLanguages() = 0;
    // Opens an http or https URL in the system browser; false when it could not.
    virtual bool OpenUrl(const std::string& url) = 0;
    virtual void ApplyOrientation(ScreenOrientation orientation) = 0;
};

} // namespace norvash
