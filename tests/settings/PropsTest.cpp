/*
 * Checks how settings become text, reach the disk and come back, by calling Props and PropsImpl
 * and then looking at the raw strings in PersistentStore. A readable text starts with a letter for
 * its kind (i, f or s), and the key "names" holds a tab-separated index of the settings. Tests
 * call NextRun between writing and checking, so that the answer comes from the data folder and not
 * from memory. PropsImpl::Init fills in defaults for the device's language, and PropsImpl::Get
 * joins the settings with facts about the device.
 */
#include "settings/Props.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "settings/PropsImpl.h"
#include "tests/settings/SettingsFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace norvash {
namespace {

using PropsTest = test::SettingsFixture;

bool SameValue(const Value& a, const Value& b)
{
    const float* fa = a.TryAs<float>();
    const float* fb = b.TryAs<float>();
    if (fa && fb)
        return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(*fb);
    return a == b;
}

TEST_F(PropsTest, FirstRunWritesTheDefaultsForTheSystemLanguage)
{
    // The first language in the list decides: { "en", "uk" } gives 0 although "uk" is also there.
    // A language without a number of its own, here "de", gives 0 as well.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        { { "uk" }, "i2" },
        { { "ru", "en" }, "i1" },
        { { "en", "uk" }, "i0" },
        { { "de" }, "i0" },
    };
    for (const auto& [languages, lang] : cases) {
        SCOPED_TRACE(languages[0]);
        // The cases share one folder, so the file of the previous case has to go, or Init would
        // find its values and keep them.
        std::filesystem::remove(folder / "prefs.json");
        NextRun();
        device.languages = languages;
        PropsImpl::Init();

        NextRun(); // what the first run left on disk
        EXPECT_EQ(Stored("lang"), lang);
        EXPECT_EQ(Stored("gui"), "sFlat/");
        EXPECT_EQ(Stored("host"), "s127.0.0.1");
        EXPECT_EQ(Stored("port"), "i20202");
        EXPECT_EQ(IndexNames(), (std::multiset<std::string> { "gui", "host", "lang", "port" }));
        // Five entries are the four settings plus the index itself, which is stored beside them
        // under "names".
        EXPECT_EQ(PersistentStore::Instance().Values().size(), 5u);
    }
}

TEST_F(PropsTest, KindsRoundTripThroughTheDisk)
{
    // The second member is the exact text expected on disk; nullptr means that only the round trip
    // is checked. The string "i5" is stored as "si5", which shows that the first letter alone
    // gives the kind and the rest is taken as it stands.
    const std::vector<std::pair<Value, const char*>> cases = {
        { int32_t { 0 }, "i0" },
        { int32_t { -7 }, "i-7" },
        { std::numeric_limits<int32_t>::min(), "i-2147483648" },
        { std::numeric_limits<int32_t>::max(), "i2147483647" },
        { 0.1f, "f0.1" },
        { -1.5f, "f-1.5" },
        { 2.0f, "f2" },
        { 1e-45f, nullptr },
        { std::numeric_limits<float>::max(), nullptr },
        { -0.0f, nullptr },
        { std::numeric_limits<float>::infinity(), nullptr },
        { std::numeric_limits<float>::quiet_NaN(), nullptr },
        { "", "s" },
        { "i5", "si5" },
        { "Київ\tтаб", nullptr },
    };
    for (size_t i = 0; i < cases.size(); ++i)
        Props::Set("k" + std::to_string(i), cases[i].first);
    NextRun();
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string name = "k" + std::to_string(i);
        Value back = Props::Get(name, Value());
        // The kind is checked apart from the value, so that 2.0f, stored as "f2", has to come back
        // as a float and not as an integer.
        EXPECT_EQ(back.Kind(), cases[i].first.Kind()) << name;
        EXPECT_TRUE(SameValue(back, cases[i].first)) << name << " " << back.ToString();
        if (cases[i].second) {
            EXPECT_EQ(Stored(name), cases[i].second);
        }
    }
    EXPECT_FALSE(LoggedPrefix("error:"));
}

TEST_F(PropsTest, UnreadableStoredTextsCountAsNoValue)
{
    // These cover an unknown or capital kind letter, no letter at all, a number that is absent or
    // followed by other characters, and numbers out of range: 99999999999 is above the int32_t
    // maximum of 2147483647, and 1e99 is above the largest float, about 3.4e38.
    const char* stored[] = { "x5", "", "i", "iabc", "i12 ", "i99999999999", "f", "f1.5x", "f1e99", "I5", "S" };
    PersistentStore& store = PersistentStore::Instance();
    std::string index = "good";
    store.SetString("good", "i1");
    for (size_t i = 0; i < std::size(stored); ++i) {
        store.SetString("bad" + std::to_string(i), stored[i]);
        index += "\tbad" + std::to_string(i);
    }
    // The name "missing" is in the index but has no stored text, the opposite of a text that
    // cannot be read; both must yield the caller's default.
    store.SetString("names", index + "\tmissing");
    for (size_t i = 0; i < std::size(stored); ++i)
        EXPECT_EQ(Props::Get("bad" + std::to_string(i), "def"), Value("def")) << stored[i];
    EXPECT_EQ(Props::Get("missing", int32_t { 3 }), Value(int32_t { 3 }));

    ValueMap all = Props::Get();
    EXPECT_EQ(all, (ValueMap { { "good", int32_t { 1 } } })) << "names without a readable value are left out";
    std::string logged = index + "\tmissing";
    // Stepping by 2 passes over the backslash and the t just written, so the search goes on behind
    // them.
    for (size_t at = 0; (at = logged.find('\t', at)) != std::string::npos; at += 2)
        logged.replace(at, 1, "\\t"); // the log shows each tab as an escape
    EXPECT_TRUE(Logged("Prefs " + logged));
}

TEST_F(PropsTest, RefusedKindsChangeNothing)
{
    // One name already has a value and the other, "new", does not, so a refused Set is tried both
    // as an overwrite and as an addition.
    Props::Set("keep", int32_t { 1 });
    std::string before = test::TempFolder::Read(folder / "prefs.json");
    const Value refused[]
        = { Value::IntArray { 1, 2 }, Value::FloatArray { 0.5f }, ValueMap { { "a", int32_t { 1 } } } };
    for (const Value& value : refused) {
        // Clearing the log for each value lets the check below demand exactly two error lines, one
        // for each Set.
        logLines.clear();
        Props::Set("keep", value);
        Props::Set("new", value);
        EXPECT_EQ(logLines, (std::vector<std::string> { "error: Wrong type found", "error: Wrong type found" }));
    }
    // Comparing the whole file also shows that the index was not touched.
    EXPECT_EQ(test::TempFolder::Read(folder / "prefs.json"), before);
    EXPECT_EQ(Stored("keep"), "i1");
    EXPECT_FALSE(Stored("new"));
    EXPECT_EQ(IndexNames(), (std::multiset<std::string> { "keep" }));
}

TEST_F(PropsTest, RemovingSettings)
{
    Props::Set("a", int32_t { 1 });
    Props::Set("b", "x");
    Props::Set("a", Value());
    Props::Set("never", Value()); // no error; the index is written again unchanged
    NextRun();
    EXPECT_FALSE(Stored("a"));
    EXPECT_EQ(IndexNames(), (std::multiset<std::string> { "b" }));
    EXPECT_FALSE(LoggedPrefix("error:"));

    // Removing the last leaves an empty index, whose one empty name has no value.
    Props::Set("b", Value());
    EXPECT_EQ(Stored("names"), "");
    EXPECT_TRUE(Props::Get().Empty());
    Props::Set("c", 0.5f);
    NextRun();
    // The empty name from the emptied index must not turn up as an entry once a real setting
    // follows it.
    EXPECT_EQ(Props::Get(), (ValueMap { { "c", 0.5f } }));
}

TEST_F(PropsTest, InitKeepsWhatIsStored)
{
    device.languages = { "uk" };
    PropsImpl::Init();
    Props::Set("port", Value());
    Props::Set("gui", "Dark/");
    // With "uk" as the device language Init would choose 2, so a 0 that survives the second Init
    // proves that the stored value wins.
    Props::Set("lang", int32_t { 0 });
    NextRun();
    PropsImpl::Init();
    EXPECT_FALSE(Stored("port")) << "a stored host without a port stays so";
    EXPECT_EQ(Stored("host"), "s127.0.0.1");
    EXPECT_EQ(Stored("gui"), "sDark/");
    EXPECT_EQ(Stored("lang"), "i0");

    // A stored text with an unknown letter is no value, and Init writes the default over it.
    PersistentStore::Instance().SetString("lang", "x1");
    PersistentStore::Instance().SetString("gui", "Flat/");
    PropsImpl::Init();
    EXPECT_EQ(Stored("lang"), "i2");
    EXPECT_EQ(Stored("gui"), "sFlat/");
}

TEST_F(PropsTest, InitMapHoldsTheSettingsThenTheDeviceFacts)
{
    Props::Set("a.b", int32_t { 5 });
    // This name clashes with a device fact on purpose. The entry keeps its place among the
    // settings, second in the list below, while its value becomes the device's 1080.
    Props::Set("width", int32_t { 1 });
    Props::Set("zoom", 1.5f);
    ValueMap map = PropsImpl::Get();
    std::vector<std::string> keys;
    for (const auto& entry : map)
        keys.push_back(entry.key);
    EXPECT_EQ(keys, (std::vector<std::string> { "a.b", "width", "zoom", "version", "platform", "id", "height" }));
    EXPECT_EQ(map.Get("a.b"), Value(int32_t { 5 })) << "a dotted name is one flat entry";
    EXPECT_FALSE(map.Contains("a"));
    EXPECT_EQ(map.Get("width"), Value(int32_t { 1080 })) << "the real width over the stored one";
    EXPECT_EQ(map.Get("height"), Value(int32_t { 1920 }));
    EXPECT_EQ(map.Get("version"), Value(DeviceInfo::AppVersion()));
    EXPECT_EQ(map.Get("platform"), Value("android"));
    EXPECT_EQ(map.Get("id"), Value(DeviceInfo::DeviceId()));

    // Every entry has a value, so the whole map survives the wire.
    OutPacket out(0);
    map.Write(out);
    InPacket in(out.GetBuffer());
    ValueMap read;
    read.Read(in);
    EXPECT_EQ(read, map);
    // Reading has to use up exactly the bytes that Write produced; a remainder would mean that the
    // two disagree about the format.
    EXPECT_EQ(in.Available(), 0u);
}

} // namespace
} // namespace norvash
