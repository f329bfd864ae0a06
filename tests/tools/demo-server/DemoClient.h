#pragma once

#include "net/FrameReader.h"
#include "net/OutPacket.h"
#include "net/ValueMap.h"
#include "tools/demo-server/GameServer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace norvash::demo::test {

// A game client made of the protocol classes and a loopback socket, driven from the test's
// thread together with the server: Pump() alternates the server's poll step and this client's
// reads until a condition holds (or a bounded number of steps have passed).
class DemoClient {
public:
    // One message from the server, decoded as far as its type allows.
    struct Message {
        uint8_t type = 0;
        std::vector<uint8_t> payload;
        // gui: key path, index (-1 when absent) and value; pref: name and value; key: name and
        // the flag in index; notification: title, text and the time in number; url: the link;
        // clearCache: the prefix; reconnect: the host, and the port in number.
        std::string path;
        std::string text;
        int32_t number = 0;
        int16_t index = -1;
        Value value;
        bool hasValue = false;
        // setObject: the object id and its pairs in order (none removes the object);
        // setCamera: the point in x and y.
        uint32_t object = 0;
        ValueMap pairs;
        float x = 0, y = 0;
    };

    explicit DemoClient(uint16_t port);
    ~DemoClient();
    DemoClient(const DemoClient&) = delete;
    DemoClient& operator=(const DemoClient&) = delete;

    // Seals and writes the whole packet.
    void Send(OutPacket packet);
    void SendRaw(std::span<const uint8_t> bytes);
    // The init message: lang, width, height and any extra settings.
    void SendInit(int32_t lang, int32_t width = 1080, int32_t height = 1920, ValueMap extra = {});
    // A GUI report: node id + suffix, and a value unless absent.
    void Report(const std::string& path, const Value& value = {});
    void Key(const std::string& name, bool down);
    // A click in the world: long press flag, selected object id, world point.
    void Click(bool isLong, uint32_t object, float x, float y);
    // A camera position report.
    void Camera(float x, float y);
    // Closes the sending side only, so that the server sees the end of the stream.
    void ShutdownWrite();

    // Reads what has arrived; false once the server has closed the link.
    bool Read();
    bool Closed() const { return closed; }

    std::vector<Message> messages;
    // The gui messages whose path is path, in arrival order.
    std::vector<const Message*> Gui(const std::string& path) const;
    const Message* LastGui(const std::string& path) const;
    // The setObject messages for an object, in arrival order.
    std::vector<const Message*> Objects(uint32_t object) const;
    // The last value the object was given under key, or null.
    const Value* LastPair(uint32_t object, const std::string& key) const;
    const Message* LastCamera() const;
    // The id of the avatar shown with this player's own name colour (0 before there is one).
    uint32_t OwnAvatar() const;
    void Clear() { messages.clear(); }

private:
    int fd = -1;
    bool closed = false;
    FrameReader reader;
};

// Polls the server and reads every client until done() holds; false after maxSteps steps.
bool Pump(GameServer& server, std::vector<DemoClient*> clients, const std::function<bool()>& done, int maxSteps = 300);
// The same with several servers polled together, as the demo's rooms are.
bool Pump(const std::vector<GameServer*>& servers, std::vector<DemoClient*> clients, const std::function<bool()>& done,
    int maxSteps = 300);

} // namespace norvash::demo::test
