// The --script test driver: its parsing, and the real client run headless with a script
// against a scripted game server on loopback, read back from what the server received, the
// exit status, the failure line and the screenshots.
#include "app/ServerScript.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/ValueMap.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GamePeer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <thread>

namespace norvash {
namespace {

namespace fs = std::filesystem;
using Kind = ScriptCommand::Kind;
using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// Parsing

TEST(ServerScriptParse, ReadsEveryCommandWithItsWords)
{
    std::string error;
    // The input mixes a whole-line comment, leading blanks, trailing comments and a CR LF ending,
    // so the checks below also show that none of these reach a command's words. Inside quotes a #
    // is text, as in the second type line.
    auto script = ServerScript::Parse("# log in\n"
                                      "wait login.name\n"
                                      "  wait lobby 2.5   # after the login\n"
                                      "wait-object 4294967295 1\n"
                                      "click login.play\n"
                                      "hold lobby.wave 1.5\n"
                                      "click-object 17\n"
                                      "click-at 10 20.5\n"
                                      "drag 1 2 3 4 0.5\n"
                                      "type login.name Ann Lee  # typed\n"
                                      "type lobby.say \"  #1 \\\"quoted\\\" \"\n"
                                      "key Return\nkey-down Escape\nkey-up Escape\n"
                                      "sleep 0\n"
                                      "shot lobby.png\n"
                                      "expect-sent login.play.ok\n"
                                      "expect-sent login.name.text Ann\n"
                                      "expect-sent lobby.bet.text \"5\"\n"
                                      "expect-sent login.play 3\n"
                                      "expect-sent lobby.say.text \"a b\" 2\n"
                                      "expect-text lobby.title Lobby: Ann · 0\n"
                                      "expect-text lobby.status \"\"\n"
                                      "expect-log \"Ann: hello\" 4\n"
                                      "quit\r\n",
        "t.script", error);
    // Fatal, because the next line dereferences the script; a refused parse has none and leaves
    // its reason in error.
    ASSERT_TRUE(script) << error;
    const auto& c = script->Commands();
    // The comment line makes no command, so 25 lines give 24 commands. Fatal again, as the fixed
    // indexes below would run past a shorter list.
    ASSERT_EQ(c.size(), 24u);
    EXPECT_EQ(c[0].kind, Kind::Wait);
    EXPECT_EQ(c[0].line, 2);
    EXPECT_EQ(c[0].path, "login.name");
    EXPECT_EQ(c[0].seconds, ServerScript::kDefaultSeconds);
    EXPECT_EQ(c[1].seconds, 2.5);
    EXPECT_EQ(c[1].source, "wait lobby 2.5") << "the command as written, without its comment";
    // 4294967295 is the largest 32-bit unsigned value, so an id must not pass through a signed
    // type on its way here.
    EXPECT_EQ(c[2].objectId, 4294967295u);
    EXPECT_EQ(c[4].seconds, 1.5);
    EXPECT_EQ(c[5].objectId, 17u);
    EXPECT_EQ(c[6].at, (Vec2 { 10, 20.5f }));
    EXPECT_EQ(c[7].to, (Vec2 { 3, 4 }));
    EXPECT_EQ(c[7].seconds, 0.5);
    EXPECT_EQ(c[8].text, "Ann Lee") << "the rest of the line";
    // Quotes keep the blanks at both ends and the #, and \" inside them stands for a plain quote.
    EXPECT_EQ(c[9].text, "  #1 \"quoted\" ");
    EXPECT_EQ(c[10].kind, Kind::Key);
    EXPECT_EQ(c[12].kind, Kind::KeyUp);
    EXPECT_EQ(c[14].path, "lobby.png");
    // No value given is different from an empty one: here text is unset, while the expect-text
    // with "" further down has a text that is empty.
    EXPECT_FALSE(c[15].text);
    EXPECT_EQ(c[16].text, "Ann");
    EXPECT_EQ(c[17].text, "5") << "a quoted number is the value";
    EXPECT_EQ(c[17].seconds, ServerScript::kDefaultSeconds);
    EXPECT_FALSE(c[18].text) << "an unquoted last number is the seconds";
    EXPECT_EQ(c[18].seconds, 3);
    EXPECT_EQ(c[19].text, "a b");
    EXPECT_EQ(c[19].seconds, 2);
    // expect-text takes the rest of the line as its text, so the final 0 belongs to the text and
    // is not read as seconds, unlike the last number of expect-sent.
    EXPECT_EQ(c[20].text, "Lobby: Ann · 0");
    EXPECT_EQ(c[21].text, "");
    EXPECT_EQ(c[22].path, "Ann: hello");
    EXPECT_EQ(c[22].seconds, 4);
    EXPECT_EQ(c[23].kind, Kind::Quit);
    // The script holds an expect-log, the command that looks at log lines.
    EXPECT_TRUE(script->ReadsLog());
}

// Puts one bad line into an otherwise good script and checks both the reported place and the
// reason. A new command or argument rule needs its refusals added to the table.
TEST(ServerScriptParse, ABadLineIsRefusedWithItsNumber)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // Message is a part of the expected error, not the whole of it. The numeric cases sit at the
    // edges: 4294967296 is one more than a 32-bit id can hold, and -3 must not wrap round to a
    // large id.
    const Case cases[] = {
        { "frobnicate x", "unknown command 'frobnicate'" },
        { "wait", "expected 'wait PATH [SECONDS]'" },
        { "wait a -1", "expected a number of seconds" },
        { "wait a soon", "expected a number of seconds" },
        { "hold a", "expected 'hold PATH SECONDS'" },
        { "click a b", "put a word with blanks in double quotes" },
        { "click-object -3", "expected an object id" },
        { "click-object 4294967296", "expected an object id" },
        { "click-at 1", "expected 'click-at X Y'" },
        { "drag 1 2 3 x 1", "expected pixels X Y" },
        { "type a", "expected 'type PATH TEXT'" },
        { "type a \"\"", "nothing to type" },
        { "type a \"b\" c", "a quoted text must be the last word" },
        { "key Enter", "unknown key name 'Enter'" },
        { "sleep", "expected 'sleep SECONDS'" },
        { "expect-sent a b c d", "expected 'expect-sent PATH [VALUE] [SECONDS]'" },
        { "expect-sent a b c", "expected a number of seconds" },
        { "expect-log hello world", "put a text with blanks in double quotes" },
        { "expect-log \"\"", "needs a text" },
        { "expect-text a \"open", "a quoted word is not closed" },
        { "quit now", "expected 'quit'" },
    };
    for (const Case& c : cases) {
        std::string error;
        auto script = ServerScript::Parse(std::string("wait x\n\n# fine so far\n") + c.line + "\nquit\n", "s", error);
        EXPECT_FALSE(script) << c.line;
        // rfind with start 0 can match only at the beginning, so this demands the prefix "s:4: ",
        // made of the name given to Parse and the line number.
        EXPECT_EQ(error.rfind("s:4: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << " gave " << error;
    }
}

// ---------------------------------------------------------------------------------------------
// The client run with a script

OutPacket Gui(const std::string& path, const Value& value)
{
    // The write order is the layout the client reads: path, a 16-bit -1, then the value. The
    // client's own gui reports have no such number, which is why GuiReports reads the value
    // straight after the key.
    OutPacket p(PacketType::gui);
    p.writeString(path);
    p.GetWriter().WriteInt16(-1);
    p.writeValue(value);
    return p;
}

// Asks the client to report a key. Keys not asked for this way stay out of its reports, which the
// test of all commands relies on when it also presses Return.
OutPacket WatchKey(const std::string& name)
{
    OutPacket p(PacketType::key);
    p.writeString(name);
    p.GetWriter().WriteByte(1);
    return p;
}

// Carries the object's id and then one property as a name and value pair. Here that is the view,
// the name of the sheet to show.
OutPacket SetObject(uint32_t id, const std::string& view)
{
    OutPacket p(PacketType::setObject);
    p.GetWriter().WriteUInt32(id);
    p.writeString("view");
    p.writeValue(Value(view));
    return p;
}

// An asset server that has nothing: every request is answered 404, so that the client shows
// its built-in "Unknown" sprite for every sheet.
class EmptyAssetServer {
public:
    EmptyAssetServer()
        : thread_([this] { Serve(); })
    { }
    ~EmptyAssetServer()
    {
        // The flag must be set before the join, or Serve would never leave its loop. The thread
        // sees it after the current round, whose wait for a connection lasts 50 ms at most, and
        // the join keeps it from touching members that are being destroyed.
        stop_ = true;
        thread_.join();
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(server_.Port()) + "/"; }

private:
    void Serve()
    {
        // Accepted connections are kept across rounds, so a client can send several requests over
        // one of them. Dropping a peer after its first answer would cut the client off.
        std::vector<test::LoopbackPeer> open;
        while (!stop_) {
            try {
                // A round without a new connection ends in an exception, which is swallowed so
                // that the loop goes on to the open peers and looks at stop_ again.
                open.push_back(server_.Accept(50ms));
            } catch (const std::runtime_error&) { }
            // The answer's Content-Length of 0 tells the client that it is complete, so the
            // connection need not be closed to mark its end.
            for (auto& peer : open)
                if (peer.IsOpen() && peer.Available() > 0) {
                    auto request = peer.ReceiveAvailable();
                    if (std::string(request.begin(), request.end()).find("\r\n\r\n") != std::string::npos)
                        peer.Send(std::string_view("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
                }
        }
    }

    test::LoopbackServer server_;
    std::atomic<bool> stop_ { false };
    // Declared last on purpose of order: members are built from top to bottom, so server_ and
    // stop_ exist before the thread that uses them starts.
    std::thread thread_;
};

// What one run leaves behind for a test to check. Frames are in the order they arrived, including
// those read after the client ended.
struct ScriptRun {
    // Stays -1 when the client does not end in time, a value that none of the expected exit
    // statuses share.
    int status = -1;
    std::string output;
    std::vector<test::GamePeer::Frame> frames;
    // Held by the result so that the script, its screenshots and the output file are still there
    // when the test looks for them after RunScript has returned.
    std::unique_ptr<test::TempFolder> folder;
    fs::path script;
};

// The server's part: called with every frame the client sends.
using Serve = std::function<void(test::GamePeer&, const test::GamePeer::Frame&)>;

// Calls serve once, when the init message arrives.
Serve OnInit(void (*serve)(test::GamePeer&))
{
    // The argument is a plain function pointer, so a caller can pass ServeGui itself or a lambda,
    // but only one without captures. Frames of other types are recorded by RunScript and get no
    // answer.
    return [serve](test::GamePeer& peer, const test::GamePeer::Frame& frame) {
        if (frame.type == PacketType::init)
            serve(peer);
    };
}

// The client on a 720 x 1280 headless screen in fixed steps, with the script, against serve.
// Ends when the client ends (within a minute).
ScriptRun RunScript(const std::string& text, const Serve& serve, std::vector<std::string> extra = {})
{
    ScriptRun run;
    run.folder = std::make_unique<test::TempFolder>("script");
    run.script = *run.folder / "test.script";
    test::TempFolder::Write(run.script, text);
    test::LoopbackServer server;
    // Both output streams of the client go to this one file, so a failure line is found whichever
    // of them it was printed to.
    fs::path out = *run.folder / "output";
    // With a fixed step of 0.05 each frame moves the client's clocks by 0.05 s however long it
    // really took, so script seconds are not wall-clock seconds. The screen size fixes the pixels
    // that click-at and drag use in the tests.
    std::vector<std::string> args { test::ClientBinary().string(), "--headless", "--size", "720x1280", "--fixed-step",
        "0.05", "--server", "127.0.0.1:" + std::to_string(server.Port()), "--data-dir", (*run.folder / "data").string(),
        "--script", run.script.string() };
    args.insert(args.end(), extra.begin(), extra.end());
    // The server already listens at this point, since its port is among the arguments; a client
    // started earlier would have nothing to connect to.
    test::ChildProcess client(args, out, out);
    std::optional<test::GamePeer> peer;
    // A client that never connects leaves peer empty. The loop below is then skipped, and the exit
    // status and output are still collected, so the test fails with the client's own words instead
    // of an exception.
    try {
        peer.emplace(server.Accept(20s));
    } catch (const std::runtime_error&) { }
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (peer && client.Running() && std::chrono::steady_clock::now() < deadline) {
        // Once the link is closed there is nothing to poll, but the loop must go on until the
        // client ends by itself; the test that closes the link depends on this.
        auto frame = peer->Socket().IsOpen() ? peer->Poll() : std::nullopt;
        if (!frame) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        // Recorded before serve is called, so the frame is kept whatever serve does with the
        // connection. Serve runs on this thread: while it sleeps, no further frame is read.
        run.frames.push_back(*frame);
        serve(*peer, *frame);
    }
    // An empty result means the client still ran after five more seconds, and becomes -1.
    run.status = client.Wait(5s).value_or(-1);
    // The loop stops as soon as the client has ended, while its last frames may still wait in the
    // socket. They are added here for the checks, but not given to serve, as no one is left to
    // answer.
    if (peer && peer->Socket().IsOpen())
        for (auto& f : peer->PollAll())
            run.frames.push_back(std::move(f));
    // Read only after waiting for the client, so that the failure line, printed near its end, is
    // in the file.
    run.output = test::ReadText(out);
    return run;
}

// A small GUI in the corners, away from the middle of the screen where the world shows: a
// button bottom left, an input field top left, a label top right; Escape watched.
void ServeGui(test::GamePeer& peer)
{
    // Names and sending order matter: a failing wait lists the top level as "play, name, title",
    // and the test of failure lines compares that text.
    peer.Send(
        Gui("play", ValueMap { { "type", "Button" }, { "align", "lb" }, { "width", 300.0f }, { "text", "Play" } }));
    peer.Send(Gui("name", ValueMap { { "type", "Input" }, { "align", "lt" }, { "width", 300.0f } }));
    peer.Send(
        Gui("title", ValueMap { { "type", "Text" }, { "align", "rt" }, { "width", 300.0f }, { "text", "Hello" } }));
    peer.Send(WatchKey("Escape"));
}

// One gui frame from the client in readable form. The value is turned into text and stays empty
// when the frame carries none.
struct Gui_ {
    std::string key;
    std::string value;
};

std::vector<Gui_> GuiReports(const std::vector<test::GamePeer::Frame>& frames)
{
    std::vector<Gui_> out;
    for (const auto& f : frames) {
        if (f.type != PacketType::gui)
            continue;
        InPacket p { std::span<const uint8_t>(f.frame) };
        Gui_ g;
        g.key = p.readString();
        // A report may end after its key, and reading a value then would run past the end of the
        // frame.
        if (p.Available() > 0)
            g.value = p.readValue().ToString();
        out.push_back(g);
    }
    return out;
}

// Looks for an exact pair. The default value is not a wildcard: HasReport(reports, "name.text")
// does not match a report of "Ann Lee", only one with no value or an empty one.
bool HasReport(const std::vector<Gui_>& reports, const std::string& key, const std::string& value = "")
{
    for (const auto& r : reports)
        if (r.key == key && r.value == value)
            return true;
    return false;
}

TEST(ServerScriptRun, EveryCommandDrivesTheClientInTheServersTerms)
{
    // Answers on its own thread, which it must, because RunScript keeps this thread busy until the
    // client has ended.
    EmptyAssetServer assets;
    // A folder of its own, because the log's path is needed as an argument before RunScript has
    // made the folder of the run.
    test::TempFolder logFolder("script-log");
    // The commands run in order and each relies on the one before: a short click gives play.ok, a
    // hold of 1.2 s gives play.long, and Return follows the typed text before name.text is
    // expected. The wait after quit would fail with status 4 if it were ever run, so status 0
    // shows that quit ends the script.
    ScriptRun run = RunScript("wait play\n"
                              "wait-object 7\n"
                              "expect-text title Hello\n"
                              "click play\n"
                              "expect-sent play.ok\n"
                              "type name Ann Lee\n"
                              "key Return\n"
                              "expect-sent name.text \"Ann Lee\" 5\n"
                              "hold play 1.2\n"
                              "expect-sent play.long\n"
                              "key-down Escape\n"
                              "sleep 0.3\n"
                              "key-up Escape\n"
                              "click-object 7\n"
                              "click-at 100 640\n"
                              "drag 360 700 200 600 0.5\n"
                              "shot world.png\n"
                              "expect-log \"Add object 7\"\n"
                              "quit\n"
                              "wait never\n",
        OnInit([](test::GamePeer& peer) {
            ServeGui(peer);
            peer.Send(SetObject(7, "thing.spr"));
        }),
        { "--assets", assets.Url(), "--log", (logFolder / "client.log").string() });
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(test::ReadText(logFolder / "client.log").find("Add object 7"), std::string::npos)
        << "expect-log reads the log, and --log still writes it";
    EXPECT_TRUE(fs::exists(*run.folder / "world.png")) << "shot writes beside the script";

    auto reports = GuiReports(run.frames);
    EXPECT_TRUE(HasReport(reports, "play.ok"));
    EXPECT_TRUE(HasReport(reports, "name.text", "Ann Lee"));
    EXPECT_TRUE(HasReport(reports, "play.long"));
    std::vector<std::string> keys;
    std::vector<uint32_t> clicked;
    int cameraReports = 0;
    for (const auto& f : run.frames) {
        InPacket p { std::span<const uint8_t>(f.frame) };
        if (f.type == PacketType::key) {
            std::string name = p.readString();
            // The byte after the name is 1 for a press and 0 for a release, giving entries such as
            // "Escape 1".
            keys.push_back(name + " " + std::to_string(p.GetReader().ReadByte()));
        }
        if (f.type == PacketType::click) {
            // The first byte of a click is read just to get past it; the object id comes next.
            p.GetReader().ReadByte();
            clicked.push_back(p.GetReader().ReadUInt32());
        }
        if (f.type == PacketType::setCamera)
            ++cameraReports;
    }
    // The script pressed Return as well, yet it is missing here, since ServeGui asked for Escape
    // alone. The order also matters: press before release.
    EXPECT_EQ(keys, (std::vector<std::string> { "Escape 1", "Escape 0" }));
    // The object's click carries its id; the click on the ground keeps the selection.
    ASSERT_GE(clicked.size(), 1u) << run.output;
    // click-object 7 comes before click-at in the script, so the first click frame belongs to the
    // object.
    EXPECT_EQ(clicked[0], 7u);
    EXPECT_GE(cameraReports, 1) << "the drag pans the world and reports the camera";
}

TEST(ServerScriptRun, AFailingCommandPrintsItsLineTakesAScreenshotAndExitsWithFour)
{
    struct Case {
        const char* script;
        int line;
        const char* seen;
    };
    // Each expected text is the command as written, a colon and the reason. The reasons name what
    // was there instead, so they depend on the nodes ServeGui sends and on no world object being
    // sent.
    const Case cases[] = {
        { "wait play\nwait nowhere 0.5\n", 2,
            "wait nowhere 0.5: not there after 0.5 s: no node nowhere; the top level has play, name, title" },
        { "wait play\nwait play.inner 0.2\n", 2,
            "wait play.inner 0.2: not there after 0.2 s: no node play.inner; play has no nodes" },
        { "wait play\nexpect-text title Goodbye\n", 2, "expect-text title Goodbye: title shows 'Hello'" },
        { "wait play\nclick play\nexpect-sent play.long 0.5\n", 3,
            "expect-sent play.long 0.5: not sent within 0.5 s; sent instead: play.ok" },
        { "wait play\nclick-object 3\n", 2, "click-object 3: no object 3; there are no world objects" },
        { "wait play\nclick nowhere\n", 2, "click nowhere: no node nowhere" },
        { "wait play\ntype title x\n", 2, "type title x: title is not an input field" },
        { "# the log\nexpect-log \"never logged\" 0.5\n", 2,
            "expect-log \"never logged\" 0.5: no such log line within 0.5 s" },
    };
    for (const Case& c : cases) {
        ScriptRun run = RunScript(c.script, OnInit(ServeGui));
        // Status 4 means a command failed while running; a script that does not parse gives 2, and
        // one that reaches quit gives 0.
        EXPECT_EQ(run.status, 4) << c.script << run.output;
        // For the first case this makes "norvash: <script path>:2: ", the usual file and line
        // form, with lines counted as in the parser tests.
        std::string line = "norvash: " + run.script.string() + ":" + std::to_string(c.line) + ": ";
        EXPECT_NE(run.output.find(line + c.seen), std::string::npos) << "wanted " << c.seen << "\n" << run.output;
        // The suffix is added to the full script name, giving test.script.fail.png in the same
        // folder.
        EXPECT_TRUE(fs::exists(run.script.string() + ".fail.png")) << c.script;
    }
}

TEST(ServerScriptRun, WaitsOutlastAServerSlowerThanTheFixedStepClock)
{
    // The server answers the click a wall-clock while later, in which the fixed-step client
    // runs through many seconds of its own clocks: the waits still see the answer.
    ScriptRun run
        = RunScript("wait play\nclick play\nexpect-sent play.ok 5\nwait done 5\nexpect-text done Clicked\nquit\n",
            [](test::GamePeer& peer, const test::GamePeer::Frame& frame) {
                // Not wrapped in OnInit, because this server must also react to later gui frames.
                if (frame.type == PacketType::init)
                    ServeGui(peer);
                if (frame.type == PacketType::gui) {
                    // Blocks the loop that reads the client, so nothing is answered for 0.7 s of
                    // real time. The scripted 5 s would be used up in that time if they were
                    // measured by the client's fixed steps alone.
                    std::this_thread::sleep_for(700ms);
                    peer.Send(Gui("done", ValueMap { { "type", "Text" }, { "align", "b" }, { "text", "Clicked" } }));
                }
            });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(HasReport(GuiReports(run.frames), "play.ok"));
}

TEST(ServerScriptRun, TheClientEndingUnderARunningCommandIsAFailure)
{
    // The server closes the link: the client shows "Disconnect" and ends 2 s later, while the
    // script still waits.
    ScriptRun run = RunScript("wait lobby 30\n", OnInit([](test::GamePeer& peer) {
        ServeGui(peer);
        // The GUI goes out first and the link is closed right after. From then on RunScript polls
        // no more and just waits for the client to end.
        peer.Socket().Close();
    }));
    // The script's 30 s are far from over when the client ends, and an ordinary end must not pass
    // for success, so the status is that of a failed command.
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_NE(run.output.find(":1: wait lobby 30: the client ended before the command finished"), std::string::npos)
        << run.output;
}

TEST(ServerScriptRun, ABadScriptIsRefusedBeforeTheClientStarts)
{
    test::TempFolder folder("script-bad");
    fs::path script = folder / "bad.script";
    test::TempFolder::Write(script, "wait login\nclick\n");
    fs::path out = folder / "out";
    // Nothing listens on the given port, so the outcome cannot come from a server: the script has
    // to be refused before one is needed.
    test::ChildProcess client(
        { test::ClientBinary().string(), "--headless", "--server",
            "127.0.0.1:" + std::to_string(test::LoopbackServer::UnusedPort()), "--script", script.string() },
        out, out);
    // Wait gives an empty result if the client still runs, which is not equal to 2 either, so a
    // hanging client fails here too.
    EXPECT_EQ(client.Wait(20s), 2);
    // Compares the whole output, so any other line printed before the refusal would fail the test.
    EXPECT_EQ(test::ReadText(out), "norvash: " + script.string() + ":2: expected 'click PATH'\n");

    // A script file that does not exist counts as a bad script, with the same status 2 as a parse
    // error.
    test::ChildProcess missing(
        { test::ClientBinary().string(), "--headless", "--script", (folder / "none").string() }, out, out);
    EXPECT_EQ(missing.Wait(20s), 2);
    EXPECT_NE(test::ReadText(out).find("cannot be read"), std::string::npos);
}

} // namespace
} // namespace norvash
