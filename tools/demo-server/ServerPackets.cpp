/*
 * Builds each message as a packet type followed by its fields, written one after another. The
 * order and width of the writes are the wire format, so swapping two lines or changing an
 * integer's size breaks the reader. Some messages share a type and differ only in where the
 * payload stops: Gui and Destroy, SetObject and RemoveObject.
 */
#include "tools/demo-server/ServerPackets.h"

#include "net/PacketType.h"

namespace norvash::demo {

OutPacket ServerPackets::Init(float scale, bool antialiasing)
{
    OutPacket p(PacketType::init);
    p.GetWriter().WriteFloat(scale);
    p.GetWriter().WriteByte(antialiasing ? 1 : 0);
    return p;
}

OutPacket ServerPackets::Gui(std::string_view path, const Value& value, int16_t index)
{
    OutPacket p(PacketType::gui);
    p.writeString(path);
    // The index sits between the path and the value, unlike the order of the parameters.
    p.GetWriter().WriteInt16(index);
    p.writeValue(value);
    return p;
}

OutPacket ServerPackets::Destroy(std::string_view path)
{
    OutPacket p(PacketType::gui);
    p.writeString(path);
    return p;
}

OutPacket ServerPackets::Pref(std::string_view name, const Value& value)
{
    OutPacket p(PacketType::pref);
    p.writeString(name);
    p.writeValue(value);
    return p;
}

OutPacket ServerPackets::WatchKey(std::string_view name, bool watch)
{
    OutPacket p(PacketType::key);
    p.writeString(name);
    p.GetWriter().WriteByte(watch ? 1 : 0);
    return p;
}

OutPacket ServerPackets::Notification(std::string_view title, std::string_view text, int32_t time)
{
    OutPacket p(PacketType::notification);
    p.writeString(title);
    p.writeString(text);
    p.GetWriter().WriteInt32(time);
    return p;
}

OutPacket ServerPackets::Url(std::string_view url)
{
    OutPacket p(PacketType::url);
    p.writeString(url);
    return p;
}

OutPacket ServerPackets::ClearCache(std::string_view prefix)
{
    OutPacket p(PacketType::clearCache);
    p.writeString(prefix);
    return p;
}

OutPacket ServerPackets::Reconnect(std::string_view host, uint16_t port)
{
    OutPacket p(PacketType::reconnect);
    p.writeString(host);
    p.GetWriter().WriteUInt16(port);
    return p;
}

// No pair count is written; the pairs simply run to the end of the payload. An empty map therefore
// gives the same bytes as RemoveObject and takes the object away, so a caller with nothing to
// change must not send one.
OutPacket ServerPackets::SetObject(uint32_t id, const ValueMap& pairs)
{
    OutPacket p(PacketType::setObject);
    p.GetWriter().WriteUInt32(id);
    // The map's order goes out unchanged, so the caller decides which key the client meets first.
    for (const auto& entry : pairs) {
        p.writeString(entry.key);
        p.writeValue(entry.value);
    }
    return p;
}

OutPacket ServerPackets::RemoveObject(uint32_t id)
{
    OutPacket p(PacketType::setObject);
    p.GetWriter().WriteUInt32(id);
    return p;
}

OutPacket ServerPackets::SetCamera(float x, float y)
{
    OutPacket p(PacketType::setCamera);
    p.GetWriter().WriteFloat(x);
    p.GetWriter().WriteFloat(y);
    return p;
}

OutPacket ServerPackets::ObjectVolume(uint8_t percent)
{
    OutPacket p(PacketType::objectVolume);
    p.GetWriter().WriteByte(percent);
    return p;
}

OutPacket ServerPackets::Mic(std::span<const uint8_t> samples)
{
    OutPacket p(PacketType::mic);
    p.GetWriter().WriteBytes(samples);
    return p;
}

} // namespace norvash::demo
