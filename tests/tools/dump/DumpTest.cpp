// norvash-dump run as a user runs it, over recordings written in the replay format.
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/RecordingFile.h"
#include "net/ValueMap.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace norvash {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The result of one finished run of the program. The status stays -1, which no test here expects,
// until a real exit status replaces it.
struct DumpRun {
    int status = -1;
    std::vector<std::string> out;
    std::string err;
};

// Gives each test its own temporary folder and the two helpers it needs: Write makes a recording
// out of packets, and Dump runs the built program on files and collects what it printed.
class DumpTest : public ::testing::Test {
protected:
    // Runs the program to its end and returns its status, its output by lines and its error text
    // as one string. Both streams go to files in the test's folder under the same two names on
    // every run, so they are read into the result before another run starts.
    DumpRun Dump(std::vector<std::string> args)
    {
        // The program's own path has to be the first argument, ahead of the options and files the
        // test passes.
        args.insert(args.begin(), test::BuiltProgram("tools/dump/norvash-dump").string());
        const fs::path out = folder / "stdout";
        const fs::path err = folder / "stderr";
        test::ChildProcess process(args, out, err);
        DumpRun run;
        // A run that gives no status within 30 seconds counts as -1, so a hang fails the status
        // check instead of blocking the tests.
        run.status = process.Wait(30s).value_or(-1);
        run.out = test::ReadLines(out);
        run.err = test::ReadText(err);
        return run;
    }

    // Turns a packet into the frame that goes into a recording. The packet's header still has a
    // zero length, so the payload size, without the 4 header bytes, is put into bytes 2 and 3, low
    // byte first. A gui packet with only "a.b" has 4 payload bytes and gets 4, 0. The payload must
    // fit in 16 bits, as higher bits would be dropped.
    static std::vector<uint8_t> Sealed(OutPacket& packet)
    {
        // Only the first GetLength() bytes belong to the packet, so the copy stops there and does
        // not rely on the buffer's own size.
        std::vector<uint8_t> frame(packet.GetBuffer().begin(), packet.GetBuffer().begin() + packet.GetLength());
        frame[2] = static_cast<uint8_t>((frame.size() - 4) & 0xFF);
        frame[3] = static_cast<uint8_t>((frame.size() - 4) >> 8);
        return frame;
    }

    // Writes records of (time, packet) and returns the file's bytes.
    void Write(const fs::path& file, std::vector<std::pair<int32_t, OutPacket>>& records)
    {
        // The recordings lie in subfolders such as rec/sent, which a fresh temporary folder does
        // not have yet.
        fs::create_directories(file.parent_path());
        RecordingWriter writer(file);
        for (auto& [time, packet] : records)
            ASSERT_TRUE(writer.Write(time, Sealed(packet)));
    }

    static OutPacket Packet(uint8_t type) { return OutPacket(type); }

    test::TempFolder folder { "dump" };
};

// Writes one recording for each direction, with times that rise or repeat, and compares the
// printed lines with the text expected for each record. The two directions need separate files
// because the same packet type can have a different payload in each.
TEST_F(DumpTest, EveryPacketTypeOfBothDirectionsPrintsAsOneLine)
{
    std::vector<std::pair<int32_t, OutPacket>> server;
    // The returned reference points into the vector, and the next add may move the elements. Each
    // packet must therefore be filled completely before another is added.
    auto add
        = [&](int32_t time, uint8_t type) -> OutPacket& { return server.emplace_back(time, OutPacket(type)).second; };
    {
        auto& p = add(0, PacketType::init);
        p.GetWriter().WriteFloat(16);
        p.GetWriter().WriteByte(1);
    }
    // A gui packet that ends after its key has neither index nor value, and its line shows only
    // the key.
    add(10, PacketType::gui).writeString("a.b");
    {
        auto& p = add(10, PacketType::gui);
        p.writeString("a.b");
        p.GetWriter().WriteInt16(-1);
        p.writeValue(Value(ValueMap { { "type", "Text" }, { "w", 1.5f } }));
    }
    add(20, PacketType::clearCache).writeString("pic");
    add(30, PacketType::mic).GetWriter().WriteBytes(std::vector<uint8_t> { 1, 2, 3 });
    {
        auto& p = add(40, PacketType::setObject);
        p.GetWriter().WriteUInt32(7);
        p.writeString("view");
        p.writeValue(Value("hero.spr"));
        p.writeString("x");
        p.writeValue(Value(2.5f));
        p.writeString("ids"); // an integer array, which only a server writes
        p.GetWriter().WriteBytes(std::vector<uint8_t> { 20, 2, 1, 0, 0, 0, 2, 0, 0, 0 });
    }
    // An id with no pairs after it is printed as remove=true. The id is the largest 32-bit value,
    // which would come out as -1 if it were read as signed.
    add(41, PacketType::setObject).GetWriter().WriteUInt32(4294967295u);
    {
        auto& p = add(50, PacketType::notification);
        p.writeString("T");
        p.writeString("X");
        p.GetWriter().WriteInt32(60);
    }
    add(60, PacketType::objectVolume).GetWriter().WriteByte(50);
    {
        auto& p = add(70, PacketType::pref);
        p.writeString("canvas");
        p.writeValue(Value(int32_t { 2 }));
    }
    // Without a value the line ends after the key, unlike the canvas record before it.
    add(70, PacketType::pref).writeString("gone");
    {
        auto& p = add(80, PacketType::key);
        p.writeString("Return");
        p.GetWriter().WriteByte(1);
    }
    {
        auto& p = add(90, PacketType::reconnect);
        p.writeString("h");
        // A port above 32767 shows that the field is read unsigned; as a signed 16-bit number
        // 40000 would print as -25536.
        p.GetWriter().WriteUInt16(40000);
    }
    {
        auto& p = add(100, PacketType::setCamera);
        // JSON has no number for NaN, so the expected line carries it as the quoted string "NaN".
        p.GetWriter().WriteFloat(std::nanf(""));
        p.GetWriter().WriteFloat(1);
    }
    add(110, PacketType::url).writeString("https://x/");
    // For this type the dump gives only the name and the payload size, here 2 bytes.
    add(120, PacketType::alert).GetWriter().WriteInt16(3);
    // A type the dump has no name for is printed as its number, with the payload size.
    add(130, 99);
    // Two bytes are too few for the two floats of a camera position, so this record must give an
    // error line.
    add(140, PacketType::setCamera).GetWriter().WriteInt16(0);
    // The volume takes one byte, and the two left over must be reported as unread=2.
    add(150, PacketType::objectVolume).GetWriter().WriteBytes(std::vector<uint8_t> { 1, 2, 3 });
    Write(folder / "rec" / "000001", server);

    std::vector<std::pair<int32_t, OutPacket>> sent;
    auto send
        = [&](int32_t time, uint8_t type) -> OutPacket& { return sent.emplace_back(time, OutPacket(type)).second; };
    ValueMap settings { { "gui", "Flat/" }, { "port", int32_t { 20202 } } };
    settings.Write(send(0, PacketType::init));
    // In this direction a gui packet has no index: the value, if there is one, follows the key
    // directly.
    send(5, PacketType::gui).writeString("x.ok");
    {
        auto& p = send(5, PacketType::gui);
        p.writeString("x.text");
        p.writeValue(Value("hi"));
    }
    send(6, PacketType::mic).GetWriter().WriteBytes(std::vector<uint8_t> { 0, 1, 2, 3 });
    {
        auto& p = send(7, PacketType::key);
        p.writeString("A");
        p.GetWriter().WriteByte(0);
    }
    {
        auto& p = send(8, PacketType::setCamera);
        p.GetWriter().WriteFloat(1.5f);
        p.GetWriter().WriteFloat(-2);
    }
    {
        auto& p = send(9, PacketType::click);
        p.GetWriter().WriteByte(1);
        p.GetWriter().WriteUInt32(12);
        p.GetWriter().WriteFloat(0.5f);
        p.GetWriter().WriteFloat(0.25f);
    }
    // The folder name sent is what tells the program the direction, as this file is dumped below
    // without the --sent option.
    Write(folder / "rec" / "sent" / "000001", sent);

    DumpRun fromServer = Dump({ (folder / "rec" / "000001").string() });
    EXPECT_EQ(fromServer.status, 0) << fromServer.err;
    ASSERT_EQ(fromServer.out.size(), 19u);
    const std::vector<std::string> expected = {
        "0 init scale=16.0 antialiasing=1",
        "10 gui key=\"a.b\"",
        "10 gui key=\"a.b\" index=-1 value={\"type\":\"Text\",\"w\":1.5}",
        "20 clearCache prefix=\"pic\"",
        "30 mic samples=3",
        "40 setObject id=7 pairs=[[\"view\",\"hero.spr\"],[\"x\",2.5],[\"ids\",[1,2]]]",
        "41 setObject id=4294967295 remove=true",
        "50 notification title=\"T\" text=\"X\" time=60",
        "60 objectVolume volume=50",
        "70 pref key=\"canvas\" value=2",
        "70 pref key=\"gone\"",
        "80 key name=\"Return\" watch=1",
        "90 reconnect host=\"h\" port=40000",
        "100 setCamera x=\"NaN\" y=1.0",
        "110 url url=\"https://x/\"",
        "120 alert bytes=2",
        "130 99 bytes=0",
    };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(fromServer.out[i], expected[i]);
    // Only the start of this line is checked, which leaves the wording of the error open. The run
    // still ended with status 0, so an unreadable payload inside a sound frame does not make the
    // file a bad one.
    EXPECT_EQ(fromServer.out[17].rfind("140 setCamera error=\"", 0), 0u)
        << "a payload that does not read is shown, and the dump goes on: " << fromServer.out[17];
    EXPECT_EQ(fromServer.out[18], "150 objectVolume volume=1 unread=2");

    DumpRun fromClient = Dump({ (folder / "rec" / "sent" / "000001").string() });
    EXPECT_EQ(fromClient.status, 0) << fromClient.err;
    EXPECT_EQ(fromClient.out,
        (std::vector<std::string> { "0 init settings={\"gui\":\"Flat/\",\"port\":20202}", "5 gui key=\"x.ok\"",
            "5 gui key=\"x.text\" value=\"hi\"", "6 mic samples=4", "7 key name=\"A\" press=0",
            "8 setCamera x=1.5 y=-2.0", "9 click long=1 id=12 x=0.5 y=0.25" }));

    // --sent reads a copy outside sent/ the same way; --json gives the same fields as objects, in
    // the form of the client's --transcript: with the direction, and values tagged with their kind.
    fs::copy_file(folder / "rec" / "sent" / "000001", folder / "elsewhere");
    EXPECT_EQ(Dump({ "--sent", (folder / "elsewhere").string() }).out, fromClient.out);
    DumpRun json = Dump({ "--json", (folder / "rec" / "000001").string() });
    ASSERT_GE(json.out.size(), 6u);
    EXPECT_EQ(json.out[2],
        "{\"time\":10,\"dir\":\"in\",\"type\":\"gui\",\"key\":\"a.b\",\"index\":-1,\"value\":{\"m\":{\"type\":{\"s\":"
        "\"Text\"},\"w\":{\"f\":1.5}}}}");
    EXPECT_EQ(json.out[5],
        "{\"time\":40,\"dir\":\"in\",\"type\":\"setObject\",\"id\":7,\"pairs\":[[\"view\",{\"s\":\"hero.spr\"}],[\"x\",{\"f\":"
        "2.5}],[\"ids\",{\"ia\":[1,2]}]]}");
    // The direction comes from the path here too: without --sent, the objects say "out".
    DumpRun sentJson = Dump({ "--json", (folder / "rec" / "sent" / "000001").string() });
    ASSERT_GE(sentJson.out.size(), 3u);
    EXPECT_EQ(sentJson.out[2], "{\"time\":5,\"dir\":\"out\",\"type\":\"gui\",\"key\":\"x.text\",\"value\":{\"s\":\"hi\"}}");
}

// Each case puts a different tail after the same sound record. The sound record must still be
// printed, and the error must name the place where the broken part begins.
TEST_F(DumpTest, ABadFileIsNamedWithTheByteOffsetAfterWhatCameBefore)
{
    // These are 10 bytes, so a tail starts at byte 10 and the frame after its 4-byte time stamp at
    // byte 14.
    const std::vector<uint8_t> good = { 0, 0, 0, 0, 0x2A, 1, 2, 0, 1, 'a' }; // t0 and a gui frame
    struct Case {
        const char* name;
        std::vector<uint8_t> tail;
        size_t lines;
        std::string error;
    };
    // The offset is where the incomplete part starts, not where the file ends. In inside-frame the
    // header promises 5 payload bytes and 2 follow, so the file ends at byte 20 but the error says
    // 14, the start of that frame.
    const Case cases[] = {
        { "inside-frame", { 10, 0, 0, 0, 0x2A, 1, 5, 0, 1, 2 }, 1, "byte 14: the file ends inside a frame" },
        { "inside-time", { 10, 0 }, 1, "byte 10: the file ends inside a time stamp" },
        { "no-frame", { 10, 0, 0, 0 }, 1, "byte 14: a time stamp with no frame after it" },
        { "bad-mark", { 10, 0, 0, 0, 0x00, 1, 0, 0 }, 1, "byte 14: a frame without its mark 0x2A (0x00)" },
        { "whole", { 10, 0, 0, 0, 0x2A, 2, 0, 0 }, 2, "" },
    };
    std::vector<std::string> files;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        const fs::path file = folder / c.name;
        test::TempFolder::Write(file, std::string(bytes.begin(), bytes.end()));
        files.push_back(file.string());
        DumpRun run = Dump({ file.string() });
        EXPECT_EQ(run.status, c.error.empty() ? 0 : 1) << c.name;
        EXPECT_EQ(run.out.size(), c.lines) << c.name;
        EXPECT_EQ(run.out.front(), "0 gui key=\"a\"") << c.name;
        EXPECT_EQ(run.err, c.error.empty() ? "" : "norvash-dump: " + file.string() + ": " + c.error + "\n") << c.name;
    }
    // A file without a single byte is an error too, not a recording with no records.
    test::TempFolder::Write(folder / "empty", "");
    DumpRun empty = Dump({ (folder / "empty").string() });
    EXPECT_EQ(empty.status, 1);
    EXPECT_NE(empty.err.find("byte 0: the file is empty"), std::string::npos) << empty.err;

    // Several files: each is named, and a bad one does not stop the others.
    files.insert(files.begin(), (folder / "missing").string());
    // One bad file is enough for status 1, even though the last file in the list is whole.
    DumpRun all = Dump(files);
    EXPECT_EQ(all.status, 1);
    // Six files are passed but five headings expected: the missing file cannot be opened and
    // appears only in the error text.
    EXPECT_EQ(
        std::count_if(all.out.begin(), all.out.end(), [](const std::string& l) { return l.rfind("# ", 0) == 0; }), 5);
    // This is the second record of the whole file, the last one given, so the dump got past the
    // missing file and the four damaged ones.
    EXPECT_EQ(all.out.back(), "10 alert bytes=0");
    EXPECT_NE(all.err.find("missing: cannot be opened"), std::string::npos) << all.err;
}

} // namespace
} // namespace norvash
