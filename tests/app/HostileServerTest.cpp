// The norvash executable against a hostile game server: a scripted server that sends valid
// messages of every kind the client takes, and mutated ones (flipped bits, cut payloads, huge
// numbers, NaN and infinite floats, deep maps, long strings, values of the wrong kind), for a
// bounded time. The client may end the link on a bad message and quit with its status for a lost
// link; it is then started again. It must never crash, hang, or report undefined behaviour (the
// sanitizer build runs its own client). Each round ends with a reconnect to the same server, and
// the client's new link proves that it still runs.
//
//   NORVASH_HOSTILE_SECONDS  how long to run (5 by default; scripts/hostile-server sets it)
//   NORVASH_HOSTILE_SEED     replays the messages of a seed printed by an earlier run
#include "net/OutPacket.h"
#include "net/PacketType.h"
#include "net/ValueMap.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/GamePeer.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace norvash {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The longest payload a frame of the client's link can hold.
constexpr size_t kMaxPayload = 32764;

// Messages of the game, valid and mutated, from one seeded generator.
class HostileMessages {
public:
    HostileMessages(uint64_t seed, uint16_t port)
        : random_(seed)
        , port_(port)
    { }

    // A valid reconnect to this server: the end of a round.
    std::vector<uint8_t> Reconnect()
    {
        OutPacket p(PacketType::reconnect);
        p.writeString("127.0.0.1");
        p.GetWriter().WriteUInt16(port_);
        return Frame(p);
    }

    int RoundLength() { return Int(1, 30); }

    // One message: usually valid, sometimes mutated, now and then a broken frame.
    std::vector<uint8_t> Next()
    {
        std::vector<uint8_t> frame = Valid();
        int roll = Int(0, 99);
        if (roll < 5)
            Mutate(frame);
        else if (roll == 99)
            return Oversized();
        return frame;
    }

private:
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    template <class T> const T& Pick(const std::vector<T>& items)
    {
        return items[static_cast<size_t>(Int(0, static_cast<int>(items.size()) - 1))];
    }

    static std::vector<uint8_t> Frame(OutPacket& packet)
    {
        std::vector<uint8_t> bytes = packet.GetBuffer();
        if (bytes.size() - OutPacket::kHeaderSize > kMaxPayload)
            bytes.resize(OutPacket::kHeaderSize + kMaxPayload);
        Seal(bytes);
        return bytes;
    }
    static void Seal(std::vector<uint8_t>& frame)
    {
        size_t payload = frame.size() - OutPacket::kHeaderSize;
        frame[2] = static_cast<uint8_t>(payload);
        frame[3] = static_cast<uint8_t>(payload >> 8);
    }

    std::string Text()
    {
        switch (Int(0, 9)) {
        case 0:
            return "";
        case 1:
            return std::string(static_cast<size_t>(Int(1000, 32767)), static_cast<char>(Int('a', 'z')));
        case 2: {
            // Bytes of every value: controls, broken UTF-8, right-to-left letters.
            std::string s;
            for (int i = Int(1, 60); i > 0; --i)
                s += static_cast<char>(Int(0, 255));
            return s + "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85";
        }
        case 3: {
            std::string s;
            for (int i = Int(1, 400); i > 0; --i)
                s += "word " + std::string(i % 7 == 0 ? "\n" : "");
            return s;
        }
        default:
            return Pick<std::string>({ "Go", "Play", "x", "Hello world", "#ff0000", "Unknown", "Unknown:0",
                "Unknown:99999", "a.png", "lt", "rb", "red", "10", "-5" });
        }
    }
    float Float()
    {
        switch (Int(0, 9)) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return Chance(50) ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        case 2:
            return Pick<float>({ 1e30f, -1e30f, 3.4e38f, -3.4e38f, 2147483648.0f, 1e-40f, -0.0f });
        default:
            return static_cast<float>(Int(-2000, 2000));
        }
    }
    int32_t Integer()
    {
        if (Chance(20))
            return Pick<int32_t>(
                { std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(), -1, 0, 1 << 30 });
        return Int(-50, 1000);
    }
    Value AnyValue(int depth = 0)
    {
        switch (Int(0, depth > 2 ? 3 : 4)) {
        case 0:
            return Value(Integer());
        case 1:
            return Value(Float());
        case 2:
        case 3:
            return Value(Text());
        default: {
            ValueMap map;
            for (int i = Int(0, 4); i > 0; --i)
                map.Set(Pick<std::string>({ "type", "text", "x", "y", "a", "b" }), AnyValue(depth + 1));
            return Value(map);
        }
        }
    }
    // A map nested deeper than any server would need.
    Value Deep()
    {
        ValueMap inner;
        inner.Set("x", Value(1.0f));
        Value value(inner);
        for (int i = Int(50, 1500); i > 0; --i) {
            ValueMap outer;
            outer.Set("type", Value(std::string("Panel")));
            outer.Set("c", std::move(value));
            value = Value(std::move(outer));
        }
        return value;
    }

    // A value of the kind a key takes, mostly; sometimes any other.
    Value ForKey(const std::string& key)
    {
        if (Chance(2))
            return AnyValue();
        if (key == "x" || key == "y" || key == "width" || key == "height" || key == "spacing" || key == "z"
            || key == "speed" || key == "angle" || key == "pitch" || key == "mx" || key == "my" || key == "mt"
            || key == "value" || key == "life")
            return Value(Float());
        if (key == "sel" || key == "parent" || key == "obj" || key == "i" || key == "flip" || key == "tiled")
            return Value(Integer());
        if (key == "list" || key == "images") {
            ValueMap items;
            for (int i = Int(0, 6); i > 0; --i)
                items.Set(std::to_string(i), Value(Text()));
            return Value(items);
        }
        if (key == "hide" || key == "focus" || key == "back")
            return Value();
        return Value(Text());
    }

    std::string GuiKey()
    {
        return Pick<std::string>({ "text", "color", "x", "y", "width", "height", "align", "calign", "talign", "spacing",
            "image", "images", "placeholder", "hide", "focus", "min", "max", "sel", "list", "value", "bar", "back" });
    }
    ValueMap Creation()
    {
        ValueMap map;
        map.Set("type",
            Value(Pick<std::string>({ "Button", "Column", "Dropdown", "Fit", "Grid", "Image", "ImageDropdown", "Input",
                "List", "Menu", "Number", "ObjectText", "Panel", "Progress", "Row", "Stack", "Text", "Nothing" })));
        for (int i = Int(0, 5); i > 0; --i) {
            std::string key = GuiKey();
            Value value = ForKey(key);
            if (!value.IsNull())
                map.Set(key, value);
        }
        return map;
    }
    std::string Path()
    {
        std::vector<std::string> names { "a", "b", "menu", "row", "t", "list", "" };
        std::string path = Pick(names);
        for (int i = Int(0, 2); i > 0; --i)
            path += "." + Pick(names);
        return path;
    }

    std::vector<uint8_t> Valid()
    {
        switch (Int(0, 13)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            OutPacket p(PacketType::gui);
            int kind = Int(0, 9);
            if (kind < 5) {
                p.writeString(Path());
                p.GetWriter().WriteInt16(static_cast<int16_t>(Int(-2, 3)));
                p.writeValue(Chance(2) ? Deep() : Value(Creation()));
            } else if (kind < 9) {
                std::string key = GuiKey();
                Value value = ForKey(key);
                p.writeString(Path() + "." + key);
                if (!value.IsNull() || Chance(50)) {
                    p.GetWriter().WriteInt16(-1);
                    p.writeValue(value);
                }
            } else {
                p.writeString(Path()); // destroys
            }
            return Frame(p);
        }
        case 4:
        case 5: {
            OutPacket p(PacketType::setObject);
            p.GetWriter().WriteUInt32(static_cast<uint32_t>(Chance(5) ? Integer() : Int(0, 12)));
            for (int i = Int(0, 6); i > 0; --i) {
                std::string key = Pick<std::string>({ "view", "anim", "x", "y", "z", "mx", "my", "mt", "speed", "angle",
                    "flip", "tiled", "color", "vcolor", "text", "textcolor", "icon", "life", "overlay", "parent",
                    "sound", "soundpos", "pitch", "obj", "i", "a.b.text", "Hide" });
                p.writeString(key);
                p.writeValue(key == "view" || key == "overlay"
                        ? Value(Pick<std::string>({ "Unknown", "Loading", "Disconnect", "none" }))
                        : ForKey(key));
            }
            return Frame(p);
        }
        case 6: {
            OutPacket p(PacketType::setCamera);
            p.GetWriter().WriteFloat(Float());
            p.GetWriter().WriteFloat(Float());
            return Frame(p);
        }
        case 7: {
            OutPacket p(PacketType::pref);
            p.writeString(Pick<std::string>(
                { "gui", "lang", "width", "height", "fov", "orientation", "sound", "music", "scale", "quality", "x" }));
            if (Chance(85))
                p.writeValue(AnyValue());
            return Frame(p);
        }
        case 8: {
            OutPacket p(PacketType::key);
            p.writeString(
                Pick<std::string>({ "A", "Space", "Return", "F1", "Mouse0", "UpArrow", "LeftApple", "Nope" }));
            p.GetWriter().WriteByte(static_cast<uint8_t>(Int(0, 1)));
            return Frame(p);
        }
        case 9: {
            OutPacket p(PacketType::objectVolume);
            p.GetWriter().WriteByte(static_cast<uint8_t>(Int(0, 255)));
            return Frame(p);
        }
        case 10: {
            OutPacket p(PacketType::mic);
            for (int i = Int(0, Chance(10) ? 32000 : 800); i > 0; --i)
                p.GetWriter().WriteByte(static_cast<uint8_t>(Int(0, 255)));
            return Frame(p);
        }
        case 11: {
            // Shown at once: a notification still waiting when the client ends is handed to a
            // process of its own, which the test would leave behind.
            OutPacket p(PacketType::notification);
            p.writeString(Text());
            p.writeString(Text());
            p.GetWriter().WriteInt32(Chance(50) ? 0 : std::numeric_limits<int32_t>::min());
            return Frame(p);
        }
        case 12: {
            OutPacket p(PacketType::clearCache);
            p.writeString(Pick<std::string>({ "", "Unknown", "a", Text() }));
            return Frame(p);
        }
        default: {
            if (Chance(50)) {
                // Opened by a stand-in for the browser that does nothing.
                OutPacket p(PacketType::url);
                p.writeString(Pick<std::string>(
                    { "https://example.invalid/x", "http://127.0.0.1:1/", "ftp://x", "javascript:alert(1)", Text() }));
                return Frame(p);
            }
            OutPacket p(PacketType::init);
            p.GetWriter().WriteFloat(Chance(70) ? static_cast<float>(Int(1, 8)) : Float());
            p.GetWriter().WriteByte(static_cast<uint8_t>(Int(0, 1)));
            return Frame(p);
        }
        }
    }

    // The header stays whole, so that the link keeps its frames; the payload does not.
    void Mutate(std::vector<uint8_t>& frame)
    {
        size_t payload = frame.size() - OutPacket::kHeaderSize;
        switch (Int(0, 4)) {
        case 0:
        case 1:
            for (int i = Int(1, 6); i > 0 && payload > 0; --i)
                frame[OutPacket::kHeaderSize + static_cast<size_t>(Int(0, static_cast<int>(payload) - 1))]
                    ^= static_cast<uint8_t>(1 << Int(0, 7));
            break;
        case 2:
            frame.resize(OutPacket::kHeaderSize + static_cast<size_t>(Int(0, static_cast<int>(payload))));
            break;
        case 3:
            // Bytes that look like value tags and counts.
            for (int i = Int(1, 4); i > 0 && payload > 0; --i)
                frame[OutPacket::kHeaderSize + static_cast<size_t>(Int(0, static_cast<int>(payload) - 1))]
                    = Pick<uint8_t>({ 0, 1, 2, 20, 21, 128, 0x7F, 0x80, 0xFF });
            break;
        default:
            for (int i = Int(1, 64); i > 0; --i)
                frame.push_back(static_cast<uint8_t>(Int(0, 255)));
            if (frame.size() - OutPacket::kHeaderSize > kMaxPayload)
                frame.resize(OutPacket::kHeaderSize + kMaxPayload);
            break;
        }
        // A notification's time is kept at "now" (see Valid): the payload is read as the client
        // reads it, and a mutated one that would wait is not sent.
        if (frame[1] == PacketType::notification && NotificationWaits(frame))
            frame = Valid();
        Seal(frame);
    }
    static bool NotificationWaits(const std::vector<uint8_t>& frame)
    {
        size_t at = OutPacket::kHeaderSize;
        auto skipString = [&]() -> bool {
            // The string encoding: a length in 7-bit groups, low first, then the bytes.
            size_t length = 0;
            for (int shift = 0;; shift += 7) {
                if (at >= frame.size() || shift > 28)
                    return false;
                uint8_t b = frame[at++];
                length |= static_cast<size_t>(b & 0x7F) << shift;
                if (!(b & 0x80))
                    break;
            }
            at = std::min(frame.size(), at + length);
            return true;
        };
        if (!skipString() || !skipString() || at + 4 > frame.size())
            return false;
        int32_t time = static_cast<int32_t>(
            frame[at] | frame[at + 1] << 8 | frame[at + 2] << 16 | static_cast<uint32_t>(frame[at + 3]) << 24);
        return time > 0;
    }
    // A frame longer than the client's receive buffer can ever hold.
    std::vector<uint8_t> Oversized()
    {
        OutPacket p(PacketType::gui);
        p.writeString(std::string(32767, 'a'));
        p.writeString(std::string(static_cast<size_t>(Int(10, 20000)), 'b'));
        std::vector<uint8_t> bytes = p.GetBuffer();
        Seal(bytes);
        return bytes;
    }

    std::mt19937_64 random_;
    uint16_t port_;
};

double SecondsToRun()
{
    const char* s = std::getenv("NORVASH_HOSTILE_SECONDS");
    double seconds = s ? std::atof(s) : 5;
    return seconds > 0 ? seconds : 5;
}

uint64_t SeedToUse()
{
    if (const char* s = std::getenv("NORVASH_HOSTILE_SEED"))
        return std::strtoull(s, nullptr, 10);
    return static_cast<uint64_t>(std::random_device {}()) << 32
        ^ static_cast<uint64_t>(Clock::now().time_since_epoch().count());
}

bool SanitizerReport(const std::string& output)
{
    for (const char* mark :
        { "runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "ERROR: UndefinedBehaviorSanitizer" })
        if (output.find(mark) != std::string::npos)
            return true;
    return false;
}

// Why the client ended, as its one line for the user says, without the server's address and
// shortened, to count the reasons.
std::string EndReason(const std::string& output)
{
    size_t at = output.find("norvash: ");
    if (at == std::string::npos)
        return "ended without a word";
    std::string line = output.substr(at + 9, output.find('\n', at) - at - 9);
    size_t server = line.find("127.0.0.1:");
    if (server != std::string::npos) {
        size_t colon = line.find(": ", server);
        line = line.substr(0, server) + line.substr(colon == std::string::npos ? line.size() : colon);
    }
    // Offsets and lengths differ from message to message.
    std::string reason;
    for (char c : line.substr(0, 90))
        if (!std::isdigit(static_cast<unsigned char>(c)))
            reason += c;
        else if (reason.empty() || reason.back() != 'N')
            reason += 'N';
    return reason;
}

std::string Tail(const std::string& text, size_t bytes = 4000)
{
    return text.size() > bytes ? "..." + text.substr(text.size() - bytes) : text;
}

TEST(HostileServer, TheClientNeverCrashesOrHangsOnMutatedMessages)
{
    const double seconds = SecondsToRun();
    const uint64_t seed = SeedToUse();
    std::printf("hostile server seed %llu, %.1f s (NORVASH_HOSTILE_SEED=%llu replays it)\n",
        static_cast<unsigned long long>(seed), seconds, static_cast<unsigned long long>(seed));
    std::fflush(stdout);

    test::TempFolder temp("hostile");
    // Links open in a stand-in for the browser that does nothing, and notifications find no
    // desktop to go to.
    fs::path bin = temp / "bin";
    fs::create_directories(bin);
    {
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\nexit 0\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    test::ScopedEnv pathEnv("PATH", path.c_str());
    test::ScopedEnv busEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    // Sanitizer reports end the client with a status of their own.
    std::string asan = std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") + ":exitcode=86";
    std::string ubsan = std::string(std::getenv("UBSAN_OPTIONS") ? std::getenv("UBSAN_OPTIONS") : "") + ":exitcode=86";
    test::ScopedEnv asanEnv("ASAN_OPTIONS", asan.c_str());
    test::ScopedEnv ubsanEnv("UBSAN_OPTIONS", ubsan.c_str());

    test::LoopbackServer server;
    HostileMessages messages(seed, server.Port());
    const std::string assets = "http://127.0.0.1:" + std::to_string(test::LoopbackServer::UnusedPort()) + "/";
    // Much longer than a sanitizer build takes to start and to answer a reconnect.
    const auto answerWithin = std::chrono::seconds(30);

    int starts = 0, rounds = 0, sent = 0, lost = 0;
    std::map<std::string, int> reasons;
    std::unique_ptr<test::ChildProcess> client;
    fs::path output;
    std::unique_ptr<test::GamePeer> peer;
    auto describe = [&] {
        return "seed " + std::to_string(seed) + ", round " + std::to_string(rounds) + ", start "
            + std::to_string(starts) + "; the client wrote:\n" + Tail(test::ReadText(output));
    };
    auto start = [&] {
        ++starts;
        output = temp / ("client-" + std::to_string(starts) + ".txt");
        client = std::make_unique<test::ChildProcess>(
            std::vector<std::string> { test::ClientBinary().string(), "--headless", "--server",
                "127.0.0.1:" + std::to_string(server.Port()), "--data-dir", (temp / "data").string(), "--assets",
                assets, "--fixed-step", "0.05", "--size", "360x640", "--exit-after", "100000" },
            output, output);
    };
    // Waits for the client's next link (true) or its normal end (false); fails on anything else.
    double slowest = 0;
    auto awaitLink = [&]() -> std::optional<bool> {
        auto from = Clock::now();
        auto until = from + answerWithin;
        while (Clock::now() < until) {
            try {
                peer = std::make_unique<test::GamePeer>(server.Accept(std::chrono::milliseconds(50)));
                slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - from).count());
                return true;
            } catch (const std::runtime_error&) { }
            if (auto status = client->Wait(std::chrono::milliseconds(0))) {
                std::string text = test::ReadText(output);
                if ((*status != 0 && *status != 3) || SanitizerReport(text)) {
                    ADD_FAILURE() << "the client ended with status " << *status << "; " << describe();
                    return std::nullopt;
                }
                ++reasons[EndReason(text)];
                return false;
            }
        }
        ADD_FAILURE() << "the client neither connected again nor ended within " << answerWithin.count() << " s; "
                      << describe();
        return std::nullopt;
    };

    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    start();
    while (Clock::now() < end) {
        std::optional<bool> linked = awaitLink();
        if (!linked)
            return;
        if (!*linked) {
            ++lost;
            start();
            continue;
        }
        ++rounds;
        // The round: some messages, then a reconnect to this server. A client that ends the
        // link on one of them stops reading, and the rest need not arrive: whether it still
        // runs shows in the next wait, which takes its new link or its end.
        try {
            for (int i = messages.RoundLength(); i > 0; --i) {
                peer->Socket().Send(std::span<const uint8_t>(messages.Next()), std::chrono::seconds(1));
                peer->Socket().ReceiveAvailable();
                ++sent;
            }
            peer->Socket().Send(std::span<const uint8_t>(messages.Reconnect()), std::chrono::seconds(1));
        } catch (const std::runtime_error&) { }
    }
    client->Stop();
    std::string text = test::ReadText(output);
    EXPECT_FALSE(SanitizerReport(text)) << describe();
    std::printf("%d rounds, %d messages, %d client starts, %d links ended by the client; the slowest new link "
                "came %.2f s after the round\n",
        rounds, sent, starts, lost, slowest);
    for (const auto& [reason, count] : reasons)
        std::printf("  %4d %s\n", count, reason.c_str());
    EXPECT_GT(rounds, 0);
}

} // namespace
} // namespace norvash
