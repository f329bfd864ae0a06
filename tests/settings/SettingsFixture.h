#pragma once

#include "engine/render/Screen.h"
#include "engine/services/DataFolder.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/PersistentStore.h"
#include "settings/PropsImpl.h"
#include "tests/engine/services/RecordingDevicePlatform.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <set>

namespace norvash::test {

// A fresh data folder for the client, a device with a known language and a 1080 x 1920 screen,
// and no canvas or camera to apply the display settings to.
class SettingsFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        DataFolder::Set(folder.Path());
        PersistentStore::Close();
        DeviceInfo::ForgetDeviceId();
        device.languages = { "en" };
        DeviceInfo::SetPlatform(&device);
        Screen::SetSize({ 1080, 1920 });
    }
    void TearDown() override
    {
        PropsImpl::canvas.Reset();
        PropsImpl::camera.Reset();
        DeviceInfo::SetPlatform(nullptr);
        DeviceInfo::ForgetDeviceId();
        PersistentStore::Close();
        DataFolder::Set(std::nullopt);
        EngineFixture::TearDown();
    }

    // Ends this run: the next read of a setting reads the data folder anew.
    void NextRun()
    {
        PersistentStore::Close();
        DeviceInfo::ForgetDeviceId();
    }

    static std::optional<std::string> Stored(std::string_view key)
    {
        return PersistentStore::Instance().GetString(key);
    }
    static std::multiset<std::string> IndexNames()
    {
        std::multiset<std::string> names;
        std::string index = Stored("names").value_or("");
        size_t start = 0;
        for (size_t tab; (tab = index.find('\t', start)) != std::string::npos; start = tab + 1)
            names.insert(index.substr(start, tab - start));
        names.insert(index.substr(start));
        return names;
    }

    TempFolder folder;
    // The device's languages decide: none of the variables that would come first is set.
    ScopedEnv language { "LANGUAGE", nullptr };
    ScopedEnv lcAll { "LC_ALL", nullptr };
    ScopedEnv lcMessages { "LC_MESSAGES", nullptr };
    ScopedEnv lang { "LANG", nullptr };
    RecordingDevicePlatform device;
};

} // namespace norvash::test
