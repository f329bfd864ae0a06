/*
 * Checks the system language, the device id, the screen orientation and the opening of links, with
 * a recording platform and a temporary data folder. DeviceInfo and DataFolder hold state for the
 * whole process, so SetUp points them at the fixture's objects and TearDown detaches them again. A
 * device id lives both in memory and in the file device-id; ForgetDeviceId drops only the copy in
 * memory, which lets a test act as the next run. Links are handed to ServiceWorker, so the
 * platform's record is read only after Drain.
 */
#include "engine/services/DeviceInfo.h"
#include "engine/services/DataFolder.h"
#include "engine/services/LinkOpener.h"
#include "engine/services/ServiceWorker.h"
#include "tests/engine/services/RecordingDevicePlatform.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <regex>

namespace norvash {
namespace {

class DeviceInfoTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        DataFolder::Set(folder.Path());
        // Drops an id that an earlier test may have left in memory, so that the next DeviceId call
        // looks in this test's folder.
        DeviceInfo::ForgetDeviceId();
        DeviceInfo::SetPlatform(&platform);
    }
    void TearDown() override
    {
        // The platform is a member of this fixture, so the pointer to it must not stay behind when
        // the fixture is destroyed.
        DeviceInfo::SetPlatform(nullptr);
        DeviceInfo::ForgetDeviceId();
        DataFolder::Set(std::nullopt);
        EngineFixture::TearDown();
    }
    test::TempFolder folder;
    test::RecordingDevicePlatform platform;
};

TEST_F(DeviceInfoTest, LanguageOfLocale)
{
    // The result is the part before the first separator, in lower case: "EN_us" gives "en". "C"
    // and "POSIX" name no language, with or without a codeset, and "1x_YZ" starts with a digit, so
    // they give an empty string.
    const std::pair<const char*, const char*> cases[] = {
        { "uk_UA.UTF-8", "uk" },
        { "ru_RU", "ru" },
        { "uk-UA", "uk" },
        { "en", "en" },
        { "de_DE@euro", "de" },
        { "EN_us", "en" },
        { "C", "" },
        { "C.UTF-8", "" },
        { "POSIX", "" },
        { "", "" },
        { "1x_YZ", "" },
    };
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(DeviceInfo::LanguageOfLocale(locale), language) << locale;
}

TEST_F(DeviceInfoTest, SystemLanguageFromTheEnvironmentInItsUsualOrderElseThePlatform)
{
    // In the variable fields nullptr stands for a variable that is not set, as opposed to one set
    // to an empty string.
    struct Case {
        std::vector<std::string> platformLanguages;
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expected;
    };
    // The order is LANGUAGE, LC_ALL, LC_MESSAGES, LANG, then the platform. Empty values are passed
    // over: an empty LC_ALL lets LC_MESSAGES decide. In LANGUAGE only the first entry counts, so
    // ":uk" falls through to LANG and gives "en", not "uk". A "C" locale does end the search: with
    // LC_ALL=C the result is empty although LANG and the platform both name a language.
    const Case cases[] = {
        { { "uk" }, "ru:uk", "en_US", "en_US", "en_US", "ru" },
        { {}, ":uk", nullptr, nullptr, "en_US", "en" },
        { {}, "", "ru_RU.UTF-8", nullptr, "uk_UA", "ru" },
        { {}, nullptr, "ru_RU.UTF-8", "uk_UA", "en_US", "ru" },
        { {}, nullptr, "", "uk_UA.UTF-8", "en_US", "uk" },
        { {}, nullptr, nullptr, "uk_UA.UTF-8", "ru_RU", "uk" },
        { {}, nullptr, nullptr, nullptr, "uk_UA.UTF-8", "uk" },
        { { "ru" }, nullptr, "C", nullptr, "uk_UA", "" },
        { { "uk", "en" }, nullptr, nullptr, nullptr, nullptr, "uk" },
        { { "", "ru" }, nullptr, nullptr, nullptr, nullptr, "ru" },
        { {}, nullptr, nullptr, nullptr, nullptr, "" },
    };
    for (const Case& c : cases) {
        test::ScopedEnv language("LANGUAGE", c.language);
        test::ScopedEnv lcAll("LC_ALL", c.lcAll);
        test::ScopedEnv lcMessages("LC_MESSAGES", c.lcMessages);
        test::ScopedEnv lang("LANG", c.lang);
        platform.languages = c.platformLanguages;
        EXPECT_EQ(DeviceInfo::SystemLanguage(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
    DeviceInfo::SetPlatform(nullptr);
    test::ScopedEnv language("LANGUAGE", nullptr);
    test::ScopedEnv lcAll("LC_ALL", nullptr);
    test::ScopedEnv lcMessages("LC_MESSAGES", nullptr);
    test::ScopedEnv lang("LANG", "ru_UA.UTF-8");
    EXPECT_EQ(DeviceInfo::SystemLanguage(), "ru") << "no platform: the environment";
}

TEST_F(DeviceInfoTest, DeviceIdIsMadeOnceAndKeptInTheDataFolder)
{
    std::string id = DeviceInfo::DeviceId();
    // The form of a random (version 4) UUID: the fixed 4 is the version, and the digit from 8 to b
    // carries the variant.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    EXPECT_EQ(test::TempFolder::Read(folder / "device-id"), id + "\n");

    DeviceInfo::ForgetDeviceId(); // as in the next run
    EXPECT_EQ(DeviceInfo::DeviceId(), id);

    test::TempFolder other;
    DataFolder::Set(other.Path());
    // Without this the id in memory would be returned and the new folder would not be looked at.
    DeviceInfo::ForgetDeviceId();
    EXPECT_NE(DeviceInfo::DeviceId(), id) << "another installation";

    // Content that does not have the form of an id is not used: a new id is made and replaces it
    // in the file.
    test::TempFolder::Write(other / "device-id", "not an id\n");
    DeviceInfo::ForgetDeviceId();
    std::string remade = DeviceInfo::DeviceId();
    // 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(remade.size(), 36u);
    EXPECT_EQ(test::TempFolder::Read(other / "device-id"), remade + "\n");
}

TEST_F(DeviceInfoTest, DeviceIdThatCannotBeKeptStillServesThisRun)
{
    // A plain file as the data folder makes saving fail, since nothing can be created below it.
    // The id then lives in memory only, and the second call must return the same one.
    test::TempFolder::Write(folder / "file", "");
    DataFolder::Set(folder / "file");
    std::string id = DeviceInfo::DeviceId();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(DeviceInfo::DeviceId(), id);
    EXPECT_TRUE(LoggedPrefix("error: Device id not saved: "));
}

TEST_F(DeviceInfoTest, OrientationReachesThePlatform)
{
    DeviceInfo::SetOrientation(ScreenOrientation::LandscapeLeft);
    DeviceInfo::SetOrientation(ScreenOrientation::AutoRotation);
    // The platform receives each request in order, and Orientation reports the last one.
    EXPECT_EQ(platform.orientations,
        (std::vector<ScreenOrientation> { ScreenOrientation::LandscapeLeft, ScreenOrientation::AutoRotation }));
    EXPECT_EQ(DeviceInfo::Orientation(), ScreenOrientation::AutoRotation);
}

TEST_F(DeviceInfoTest, OnlyWebLinksAreOpened)
{
    const std::pair<const char*, bool> cases[] = {
        { "http://example.org/a?b=c", true },
        { "https://example.org", true },
        { "HTTPS://EXAMPLE.ORG", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://example.org", false },
        { "steam://run/1", false },
        { "xhttp://example.org", false },
        { "http:/example.org", false },
        { "http://", false },
        { "example.org", false },
        { "", false },
    };
    for (const auto& [url, web] : cases) {
        // Both records are cleared so that each case sees only its own effects.
        platform.opened.clear();
        logLines.clear();
        // The return value says whether the link was accepted, not whether it opened; that is
        // known only once the worker has run.
        EXPECT_EQ(LinkOpener::Open(url), web) << url;
        ServiceWorker::Instance().Drain();
        EXPECT_EQ(platform.opened, web ? std::vector<std::string> { url } : std::vector<std::string> {}) << url;
        EXPECT_EQ(Logged(std::string("error: Link refused ") + url), !web) << url;
    }
    platform.openSucceeds = false;
    EXPECT_TRUE(LinkOpener::Open("https://example.org")) << "handed on; the outcome is only logged";
    ServiceWorker::Instance().Drain();
    EXPECT_TRUE(Logged("error: Link not opened https://example.org"));
}

} // namespace
} // namespace norvash
