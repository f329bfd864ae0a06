/*
 * Loads assets through the real HTTP client from an nginx server that serves a temporary folder,
 * and checks what ends up in the loader's cache, the log and the server's request count. The
 * folder and the server are made once for the suite, while cache, base URL, request log and host
 * object are renewed for every test. A load is a routine that moves on only while frames run, so
 * tests start it, step frames until it is done and then look at the result. The cache entry drives
 * most rules: a missing one starts a download, an empty one is waited on, and a filled one ends
 * the load.
 */
#include "assets/Loader.h"
#include "assets/LoadingScreen.h"
#include "assets/SpriteData.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/loop/Time.h"
#include "engine/render/Texture.h"
#include "engine/render/TextureResources.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "tests/assets/SheetBytes.h"
#include "tests/engine/http/nginx/NginxServer.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

// Pictures are decoded on the HTTP client's worker threads. SDL keeps an error buffer for each
// thread it did not create itself and never frees it; that is SDL's, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its C name and ignores leaks whose call stack passes
    // through a matching library. In a build without the sanitizer nothing calls it.
    return "leak:libSDL2\n";
}

namespace norvash {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, since opening a stream does not create them. The stream is a
// temporary, so the file is closed and complete when the function returns, before the server can
// be asked for it.
void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
}

// Exists to own routines: a load belongs to its component and stops when the object is destroyed,
// which one of the tests uses.
class Host : public Component { };

class LoaderTest : public test::EngineFixture {
protected:
    static void SetUpTestSuite()
    {
        // Static and held by raw pointers, so TearDownTestSuite has to free them.
        root = new fs::path(test::NginxServer::MakeTempFolder("loader-root"));
        // The folder name is the path part of the base URL set in SetUp, so "a.png" is asked for
        // as /norvash/a.png and found here.
        fs::path assets = *root / "norvash";
        WriteFile(assets / "a.png", test::PngOf(4, 4));
        WriteFile(assets / "ui" / "b.png", test::PngOf(2, 2));
        WriteFile(assets / "ui" / "c.png", test::PngOf(2, 2));
        test::SheetBytes sheet;
        sheet.Image(test::PngOf(8, 8)).U8(0x41).Sprite(0, 0, 8, 8, -4, -8).U8(1).Animation("walk", 10, { 0 });
        WriteFile(assets / "hero.spr", sheet.bytes);
        WriteFile(assets / "with space.png", test::PngOf(3, 3));
        // The first two bytes are the letter ü in UTF-8. The brace after them is no hex digit, so
        // it ends the escape.
        WriteFile(assets / "\xc3\xbc{1}.png", test::PngOf(5, 5));
        test::SheetBytes scaled;
        // The same picture, sprite and animation as hero.spr with a different byte after the
        // image. That sheet decodes to 16 pixels per unit whatever the settings, while this one
        // follows SpriteData::scale.
        scaled.Image(test::PngOf(8, 8)).U8(0x01).Sprite(0, 0, 8, 8, -4, -8).U8(1).Animation("walk", 10, { 0 });
        // Kept in memory so that a test can decode the very bytes the server sends and compare the
        // results.
        scaledSheet = new std::vector<uint8_t>(scaled.bytes);
        WriteFile(assets / "scaled.spr", scaled.bytes);
        // hero.spr without its last three bytes: the server delivers it with status 200, but the
        // decoder runs out of data.
        auto cut = sheet.bytes;
        cut.resize(cut.size() - 3);
        WriteFile(assets / "cut.spr", cut);
        // The sound is made by the sox program. Where that is not installed the command returns
        // nonzero, haveSox stays false and the sound checks are skipped.
        haveSox
            = std::system(("sox -n -r 22050 -c 1 " + (assets / "tone.ogg").string() + " synth 0.1 sine 440 2>/dev/null")
                              .c_str())
            == 0;
        // An exact location wins over the files on disk, so these two names always give their
        // error status. Other names are looked up in the folder and give 404 when missing.
        server = new test::NginxServer(*root, R"(
    location = /norvash/fail.png { return 500; }
    location = /norvash/fail.spr { return 503; }
)");
    }
    static void TearDownTestSuite()
    {
        // The server goes before the folder it serves, and root is deleted after remove_all has
        // used it.
        delete server;
        fs::remove_all(*root);
        delete root;
        delete scaledSheet;
    }

    void SetUp() override
    {
        EngineFixture::SetUp();
        // Needed by the test of missing assets, which expects the built-in "Unknown" picture and
        // sheet.
        if (const char* resources = std::getenv("NORVASH_RESOURCES"))
            Resources::SetRoot(resources);
        // Both caches are static and would carry entries over from an earlier test, hiding
        // requests that this one counts.
        TextureResources::Clear();
        Loader::Clear();
        Loader::SetBaseUrl(server->Origin() + "/norvash/");
        // Request counts in a test start from zero, although the server is shared by the whole
        // suite.
        server->ClearLog();
        host = &Scene::CreateObject("host").AddComponent<Host>();
    }
    void TearDown() override
    {
        // The loader's static state outlives the scene, so its entries and its reference to the
        // screen are dropped before the fixture takes the scene down.
        Loader::Clear();
        Loader::loadingScreen.Reset();
        EngineFixture::TearDown();
    }

    // Runs frames until the routine ends; the game time at which it was seen to end.
    double RunUntilDone(const RoutineHandle& routine, double atMost = 10)
    {
        // The limit is game time, which moves with the frames run here. A routine that never ends
        // therefore fails the check below instead of hanging the test.
        double until = Time::GameTime() + atMost;
        while (!routine.Done() && Time::GameTime() < until)
            RunFrames(1);
        EXPECT_TRUE(routine.Done());
        return Time::GameTime();
    }
    // Starting the routine also runs it up to its first wait, so a load with nothing to wait for
    // is done before any frame has run.
    RoutineHandle Load(const std::string& name) { return host->StartRoutine(Loader::Load(name)); }
    // Counts whole lines, so an error needs its "error: " prefix in the argument.
    int Count(const std::string& line) const
    {
        return static_cast<int>(std::count(logLines.begin(), logLines.end(), line));
    }

    Host* host = nullptr;
    static inline fs::path* root = nullptr;
    static inline test::NginxServer* server = nullptr;
    static inline bool haveSox = false;
    // A sheet whose pixels per unit come from the scale setting.
    static inline std::vector<uint8_t>* scaledSheet = nullptr;
};

TEST_F(LoaderTest, LoadsEachKindByItsEnding)
{
    RunUntilDone(Load("a.png"));
    RunUntilDone(Load("hero.spr"));
    ASSERT_TRUE(Loader::Get("a.png").GetTexture());
    EXPECT_EQ(Loader::Get("a.png").GetTexture()->Width(), 4);
    // An entry holds one kind: asked for another, it gives nothing instead of converting.
    EXPECT_FALSE(Loader::Get("a.png").GetSpriteData());
    auto hero = Loader::Get("hero.spr").GetSpriteData();
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->GetAnimations(), (std::vector<std::string> { "walk" }));
    EXPECT_EQ(hero->sprites[0].pixelsPerUnit, 16);
    EXPECT_TRUE(Logged("Loader loaded a.png 200"));
    EXPECT_TRUE(Logged("Loader loaded hero.spr 200"));
    if (haveSox) {
        RunUntilDone(Load("tone.ogg"));
        ASSERT_TRUE(Loader::Get("tone.ogg").GetAudioClip());
        EXPECT_NEAR(Loader::Get("tone.ogg").GetAudioClip()->LengthSeconds(), 0.1, 0.01);
    }
    RunUntilDone(Load("none.ogg"));
    EXPECT_FALSE(Loader::Get("none.ogg")) << "a failed sound fetch stores nothing";
    EXPECT_FALSE(LoggedPrefix("Loader loaded none.ogg")) << "sounds are not logged";
}

TEST_F(LoaderTest, TwoLoadsOfOneNewNameMakeOneRequest)
{
    auto first = Load("a.png");
    // The first load has already put an empty entry in the cache, so this one makes no request and
    // looks at that entry at intervals until it is filled.
    auto second = Load("a.png");
    double firstEnd = RunUntilDone(first);
    double secondEnd = RunUntilDone(second);
    EXPECT_EQ(server->WaitRequests("/norvash/a.png", 1), 1);
    EXPECT_GE(secondEnd, firstEnd);
    // At worst the second load looks just before the entry is filled, then waits one more interval
    // and up to one frame. The 1e-9 absorbs rounding in the summed game time.
    EXPECT_LE(secondEnd - firstEnd, Loader::kPollWait + kStep + 1e-9);

    double start = Time::GameTime();
    // Even a filled entry costs one interval, as the routine waits before it ends.
    double again = RunUntilDone(Load("a.png"));
    EXPECT_NEAR(again - start, Loader::kPollWait, kStep + 1e-9) << "an already loaded name ends after 0.1 s";
    EXPECT_EQ(server->WaitRequests("/norvash/a.png", 1), 1);
}

TEST_F(LoaderTest, EmptyNamesAndUnsupportedEndingsMakeNoRequest)
{
    EXPECT_TRUE(Load("").Done()) << "an empty name ends at once";
    EXPECT_TRUE(Loader::cache.empty());
    // Endings are compared with their case, and only the last one counts, so "a.png.bak" is not a
    // picture.
    for (std::string name : { "a.PNG", "a.Spr", "notes.txt", "a.png.bak" }) {
        EXPECT_TRUE(Load(name).Done()) << name;
        EXPECT_TRUE(Logged("error: Wrong load " + name)) << name;
        // Checked first, because the [] in the next line would itself create a missing entry.
        ASSERT_TRUE(Loader::cache.contains(name));
        EXPECT_FALSE(Loader::cache[name]);
    }
    EXPECT_EQ(server->WaitRequests("/norvash/a.PNG", 0), 0);
    EXPECT_EQ(server->TotalRequests(), 0);
}

TEST_F(LoaderTest, MissingAssetsGetTheBuiltInUnknownOnes)
{
    RunUntilDone(Load("gone.png"));
    RunUntilDone(Load("gone.spr"));
    EXPECT_TRUE(Logged("Loader loaded gone.png 404"));
    EXPECT_TRUE(Logged("error: Not found image gone.png"));
    EXPECT_TRUE(Logged("error: Not found sprite gone.spr"));
    auto picture = Loader::Get("gone.png").GetTexture();
    ASSERT_TRUE(picture);
    // The same object as the resource, not a copy, so missing pictures share one texture.
    EXPECT_EQ(picture, TextureResources::Load("Unknown"));
    auto sheet = Loader::Get("gone.spr").GetSpriteData();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->sprites.empty());
    // Every missing sheet shares the one built-in sheet.
    RunUntilDone(Load("also-gone.spr"));
    EXPECT_EQ(Loader::Get("also-gone.spr").GetSpriteData(), sheet);
}

TEST_F(LoaderTest, ServerErrorsAreTriedThreeTimesHalfASecondApart)
{
    std::vector<double> answered;
    // Takes the place of the fixture's sink, so it has to go on filling logLines in the same form
    // for Logged and Count to work. On top of that it notes the game time of each failed answer.
    Log::SetSink([&](LogLevel level, std::string_view line) {
        logLines.push_back((level == LogLevel::Error ? "error: " : "") + std::string(line));
        if (line == "Loader loaded fail.png 500")
            answered.push_back(Time::GameTime());
    });
    double end = RunUntilDone(Load("fail.png"));
    EXPECT_EQ(server->WaitRequests("/norvash/fail.png", 3), 3);
    ASSERT_EQ(answered.size(), 3u);
    for (size_t i = 1; i < answered.size(); ++i) {
        // The next attempt starts half a second after an answer, so two answers are never closer
        // than that. Up to three frames more are allowed for sending the request and noticing its
        // answer.
        EXPECT_GE(answered[i] - answered[i - 1], Loader::kRetryWait);
        EXPECT_LE(answered[i] - answered[i - 1], Loader::kRetryWait + 3 * kStep);
    }
    // The wait follows every failed attempt, the last one included.
    EXPECT_NEAR(end - answered[2], Loader::kRetryWait, kStep + 1e-9)
        << "the routine ends half a second after the third answer";
    EXPECT_FALSE(Loader::Get("fail.png"));
    EXPECT_TRUE(Logged("error: Loader.Get null fail.png"));

    RunUntilDone(Load("fail.spr"));
    EXPECT_EQ(Count("Loader loaded fail.spr 503"), 3);
    EXPECT_FALSE(Loader::Get("fail.spr"));

    // A failed name is not asked for again: later loads only watch the empty entry.
    auto waiting = Load("fail.png");
    RunFrames(30);
    // The entry exists but stays empty, and a load that finds such an entry waits without a limit
    // of its own.
    EXPECT_FALSE(waiting.Done());
    // Removing the entry is what lets the waiting load end. It ends without downloading, so the
    // count below is still 3.
    Loader::Clear("fail.png");
    RunUntilDone(waiting);
    EXPECT_EQ(server->WaitRequests("/norvash/fail.png", 3), 3);
}

TEST_F(LoaderTest, AnUnreachableServerCountsAsAFailedAttempt)
{
    // The temporary server is gone at the end of this statement, which leaves a port that was free
    // a moment ago and has no listener now.
    int closedPort = test::NginxServer(*root).Port();
    Loader::SetBaseUrl("http://127.0.0.1:" + std::to_string(closedPort) + "/norvash/");
    RunUntilDone(Load("a.png"));
    // With no answer at all the logged status is 0, and the attempts are repeated like those that
    // end in a server error.
    EXPECT_EQ(Count("Loader loaded a.png 0"), 3);
    EXPECT_FALSE(Loader::Get("a.png"));
}

TEST_F(LoaderTest, ASheetThatDoesNotDecodeLeavesTheEntryEmpty)
{
    RunUntilDone(Load("cut.spr"));
    EXPECT_TRUE(Logged("Loader loaded cut.spr 200"));
    EXPECT_TRUE(LoggedPrefix("error: Sprite sheet does not decode cut.spr"));
    // The empty entry stays in the cache as the mark of a failure. Only a Clear makes the name
    // loadable again.
    EXPECT_TRUE(Loader::cache.contains("cut.spr"));
    EXPECT_FALSE(Loader::Get("cut.spr"));
    EXPECT_EQ(server->WaitRequests("/norvash/cut.spr", 1), 1) << "a bad sheet is not downloaded again";
}

TEST_F(LoaderTest, NamesStartingWithHttpAreUsedAsTheyAre)
{
    std::string name = server->Origin() + "/norvash/ui/b.png";
    // A base URL that leads nowhere: if it were put before the name, the load could not succeed.
    Loader::SetBaseUrl("http://127.0.0.1:1/nowhere/");
    RunUntilDone(Load(name));
    EXPECT_TRUE(Loader::Get(name).GetTexture());
    EXPECT_EQ(server->WaitRequests("/norvash/ui/b.png", 1), 1);
    EXPECT_EQ(Loader::UrlOf("x/y.png"), "http://127.0.0.1:1/nowhere/x/y.png");
}

TEST_F(LoaderTest, BytesThatCannotStandInAUrlArePercentEncodedAndNothingElse)
{
    Loader::SetBaseUrl("http://h/n/");
    // Each byte of a multi-byte letter is escaped on its own, so ü becomes %C3%BC. The % itself is
    // left alone, or %41 would turn into %2541 and name another file. Full http names go through
    // the same escaping, without the base.
    const std::pair<std::string, std::string> cases[] = {
        { "a b.png", "http://h/n/a%20b.png" },
        { "q\"<>\\^`{|}.png", "http://h/n/q%22%3C%3E%5C%5E%60%7B%7C%7D.png" },
        { "\x01\x1f\x7f.png", "http://h/n/%01%1F%7F.png" },
        { "\xc3\xbc.png", "http://h/n/%C3%BC.png" },
        // What works today makes the same URL: reserved and already escaped bytes stay.
        { "ui/a-b_c.d~e!$&'()*+,;=:@[]%41.png?x=1#f", "http://h/n/ui/a-b_c.d~e!$&'()*+,;=:@[]%41.png?x=1#f" },
        { "http://x/a b.png", "http://x/a%20b.png" },
    };
    for (const auto& [name, url] : cases)
        EXPECT_EQ(Loader::UrlOf(name), url) << name;
}

TEST_F(LoaderTest, NamesWithSpacesAndNonAsciiLettersAreFetched)
{
    for (const std::string name : { "with space.png", "\xc3\xbc{1}.png" }) {
        RunUntilDone(Load(name), 3);
        ASSERT_TRUE(Loader::Get(name).GetTexture()) << name;
    }
    // Every picture has its own size, so the width tells that the right file came back for the
    // name.
    EXPECT_EQ(Loader::Get("with space.png").GetTexture()->Width(), 3);
    EXPECT_EQ(Loader::Get("\xc3\xbc{1}.png").GetTexture()->Width(), 5);
}

TEST_F(LoaderTest, ASheetIsDecodedWithTheSettingsInForceWhenItsBytesArrive)
{
    // The settings are static, so they are saved here and put back below.
    const SpriteData::Settings before = SpriteData::Settings::Current();
    auto load = Load("scaled.spr");
    // An init message handled while the download is in flight.
    SpriteData::scale = 40;
    // Flipped instead of set to a fixed value, so it differs from the setting at the start of the
    // load whatever that was.
    SpriteData::antialiasing = !before.antialiasing;
    RunUntilDone(load);
    auto sheet = Loader::Get("scaled.spr").GetSpriteData();
    SpriteData::Settings now = SpriteData::Settings::Current();
    // Restored before the first fatal check, which would otherwise return early and leave later
    // tests with changed settings.
    SpriteData::scale = before.scale;
    SpriteData::antialiasing = before.antialiasing;
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->sprites[0].pixelsPerUnit, SpriteData(*scaledSheet, now).sprites[0].pixelsPerUnit);
    // The line above compares two decodes, which could be wrong in the same way; this one pins the
    // number itself.
    EXPECT_EQ(sheet->sprites[0].pixelsPerUnit, 40);
    EXPECT_EQ(sheet->GetTexture()->Filter(), now.antialiasing ? FilterMode::Bilinear : FilterMode::Point);
}

TEST_F(LoaderTest, ClearByPrefixRemovesOnlyMatchingNamesAndTheyLoadAgain)
{
    RunUntilDone(Load("ui/b.png"));
    RunUntilDone(Load("ui/c.png"));
    RunUntilDone(Load("a.png"));
    // Drops the lines of the three loads, so that the comparisons below see just what Clear
    // writes.
    logLines.clear();
    Loader::Clear("zzz");
    // A prefix that matches nothing is no error and logs nothing.
    EXPECT_TRUE(logLines.empty());
    EXPECT_EQ(Loader::cache.size(), 3u);
    Loader::Clear("ui/");
    EXPECT_EQ(logLines, (std::vector<std::string> { "Clear ui/b.png", "Clear ui/c.png" }));
    EXPECT_EQ(Loader::cache.size(), 1u);
    RunUntilDone(Load("ui/b.png"));
    EXPECT_EQ(server->WaitRequests("/norvash/ui/b.png", 2), 2);
    logLines.clear();
    Loader::Clear();
    EXPECT_TRUE(Loader::cache.empty());
    // Clearing everything is silent, unlike clearing by prefix, which logs each name it removes.
    EXPECT_TRUE(logLines.empty());
}

TEST_F(LoaderTest, AClearDuringADownloadDoesNotStopIt)
{
    auto load = Load("a.png");
    Loader::Clear();
    // The entry made at the start of the load is gone, but the routine keeps its download and
    // writes a new entry when it ends.
    EXPECT_FALSE(Loader::cache.contains("a.png"));
    RunUntilDone(load);
    EXPECT_TRUE(Loader::Get("a.png").GetTexture()) << "the finished download is stored again";
}

TEST_F(LoaderTest, ALoadStoppedBeforeItsEndLetsTheNextOneStartAfresh)
{
    auto stopped = Load("a.png");
    host->Object().Destroy(); // its routines stop with it, the download unfinished
    // Destroy takes effect at the flush, and only then are the routine and its cache entry gone.
    Scene::FlushDestroyed();
    EXPECT_TRUE(stopped.Done());
    // An empty entry left behind would make the next load of this name wait forever, as the test
    // of failed names shows for fail.png.
    EXPECT_FALSE(Loader::cache.contains("a.png")) << "no entry is left for nothing to fill";
    host = &Scene::CreateObject("host2").AddComponent<Host>();
    RunUntilDone(Load("a.png"));
    EXPECT_TRUE(Loader::Get("a.png").GetTexture());
}

TEST_F(LoaderTest, GetRestartsTheLoadingScreenCountdownEvenForNothing)
{
    auto& screen = Scene::CreateObject("screen").AddComponent<LoadingScreen>();
    Loader::loadingScreen = &screen;
    // A value that neither Show nor Get sets, so the 2 below can only come from Get.
    screen.hide = 9;
    EXPECT_FALSE(Loader::Get("never.png"));
    EXPECT_EQ(screen.hide, 2);
    EXPECT_TRUE(Logged("error: Loader.Get null never.png"));
}

} // namespace
} // namespace norvash
