#pragma once

#include "net/OutPacket.h"
#include "net/ValueMap.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace norvash::demo {

// Every message a game server sends, built with the client's own packet classes. Each payload
// is exactly what the client's dispatch reads: see the comments below and docs/protocol.md.
// (alert, error and time have no payload the client reads, and a server has no use for them.)
class ServerPackets {
public:
    // init: the sprite scale (float) and the antialiasing flag (one byte).
    static OutPacket Init(float scale, bool antialiasing);
    // gui: a key path, then the sibling index (16 bits, -1 for none) and a tagged value. A
    // ValueMap value creates (or replaces) the node named by the path's first unknown key.
    static OutPacket Gui(std::string_view path, const Value& value, int16_t index = -1);
    // gui with only the key path: destroys the node it names.
    static OutPacket Destroy(std::string_view path);
    // pref: a setting's name, then its value; without a value the setting is removed.
    static OutPacket Pref(std::string_view name, const Value& value);
    // key: a key name and 1 to watch it, 0 to stop.
    static OutPacket WatchKey(std::string_view name, bool watch);
    // notification: title, text and a time (seconds).
    static OutPacket Notification(std::string_view title, std::string_view text, int32_t time);
    // url: a link for the client to open in the browser.
    static OutPacket Url(std::string_view url);
    // clearCache: the client forgets every asset whose name starts with prefix ("" for all),
    // and fetches it again the next time a message names it.
    static OutPacket ClearCache(std::string_view prefix);
    // reconnect: a host and a 16-bit port; the client starts again there, with a new init.
    static OutPacket Reconnect(std::string_view host, uint16_t port);
    // setObject: the object id (32 bits), then each pair of the map as a key string and a
    // tagged value, in the map's order. The client is strict about kinds: "x", "y", "z", "mx",
    // "my" and "mt" must be floats, "i", "angle", "flip", "overlay" and "parent" integers.
    static OutPacket SetObject(uint32_t id, const ValueMap& pairs);
    // setObject with the id alone: removes the object.
    static OutPacket RemoveObject(uint32_t id);
    // setCamera: the world point the camera looks at, two floats.
    static OutPacket SetCamera(float x, float y);
    // objectVolume: the loudness of world sounds in percent, one byte.
    static OutPacket ObjectVolume(uint8_t percent);
    // mic: a voice clip, one signed byte per sample at 8000 Hz, and nothing else.
    static OutPacket Mic(std::span<const uint8_t> samples);
};

} // namespace norvash::demo
