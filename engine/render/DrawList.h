#pragma once

#include "engine/render/RenderDevice.h"

#include <cstdint>
#include <vector>

namespace norvash {

// A frame's draws kept as data: a device that only records what is drawn on it, so that a frame
// can be compared with the one on screen and drawn only when it differs. Textures are told apart
// by their serial number, never by address (a freed texture's address may be reused), and their
// pixels never change, so two lists that compare equal draw the same picture.
class DrawList : public RenderDevice {
public:
    struct Command {
        enum class Kind : uint8_t { Texture, Fill, Clip, NoClip };
        Kind kind = Kind::Fill;
        bool flipX = false;
        FilterMode filter = FilterMode::Bilinear;
        uint64_t serial = 0;
        // Valid only while the frame that recorded it runs.
        const Texture* texture = nullptr;
        RectF source;
        RectF destination;
        Color color;
    };

    // Starts a frame on a screen of the given size.
    void Begin(Vec2 screen);
    Vec2 ScreenSize() const override { return screen_; }
    void DrawTexture(const Texture& texture, const RectF& source, const RectF& destination, Color tint, bool flipX,
        FilterMode filter) override;
    void FillRect(const RectF& destination, Color color) override;
    void SetClip(const std::optional<RectF>& clip) override;

    // Sends the recorded draws to a device, leaving out those that a later opaque draw hides
    // entirely (only the few largest opaque draws are looked at, so this stays cheap).
    void Replay(RenderDevice& device) const;

    const std::vector<Command>& Commands() const { return commands_; }
    // The same screen and the same draws, bit for bit.
    bool SameAs(const DrawList& other) const;
    // Draws left out by the last Replay because a later opaque draw covers them.
    size_t Hidden() const { return hidden_; }

private:
    Vec2 screen_;
    std::vector<Command> commands_;
    mutable std::vector<uint8_t> skip_;
    mutable size_t hidden_ = 0;
};

} // namespace norvash
