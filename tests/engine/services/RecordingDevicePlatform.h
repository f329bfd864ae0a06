#pragma once

#include "engine/services/DevicePlatform.h"

namespace norvash::test {

// A device backend that answers with fixed languages and records what it is asked to do.
class RecordingDevicePlatform : public DevicePlatform {
public:
    std::vector<std::string> languages;
    bool openSucceeds = true;
    std::vector<std::string> opened;
    std::vector<ScreenOrientation> orientations;

    std::vector<std::string> PreferredLanguages() override { return languages; }
    bool OpenUrl(const std::string& url) override
    {
        opened.push_back(url);
        return openSucceeds;
    }
    void ApplyOrientation(ScreenOrientation orientation) override { orientations.push_back(orientation); }
};

} // namespace norvash::test
