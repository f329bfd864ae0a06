#pragma once

namespace norvash::demo {

// A rectangle of the screen in canvas units, from the top left corner, y down.
struct LobbyBox {
    float x = 0, y = 0, width = 0, height = 0;
    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    float CenterX() const { return x + width / 2; }
    float CenterY() const { return y + height / 2; }
};

// Where the lobby's GUI lies over the world, for a screen of width x height canvas units: a
// slim band along the top (the avatar's face beside two lines, the title and the status), and
// along the bottom edge the chat list over three rows of controls: the bet beside the round's
// bar, the chat input beside the "Mic" button, and the buttons "Menu", "Wave" and "Leave".
// Everything between the band and the chat is open, and shows the world with the avatar in it.
//
// Sizes follow the screen's height: fields and buttons are 140 units tall on a tall screen
// (1920 units) and shrink to 72 on a short one (960 units, the desktop window), so that the
// world keeps at least two fifths of any screen the lobby fits on.
struct LobbyLayout {
    // The label the client draws above an avatar: name, icon and life bar, in canvas units.
    static constexpr float labelHeight = 92;
    // The chat's text lines and the space between them, as the templates draw them.
    static constexpr float chatLine = 64, chatSpacing = 16, chatBorder = 16;

    float W, H;
    float margin, gap, field, line, pad;
    LobbyBox band, face, title, status;
    LobbyBox chat, bet, round, say, mic, settings, wave, leave;

    LobbyLayout(float width, float height);

    // The open part of the screen between the band and the chat, from the top edge.
    float OpenTop() const { return band.Bottom(); }
    float OpenBottom() const { return chat.y - gap; }

    // The screen row, in pixels from the top, at which the camera keeps the avatar's feet: low
    // in the open part so that the avatar's label fits above it, but above the line at 51 % of
    // the screen's height below which the client fades what stands low on the screen.
    // canvas is the GUI's scale (screen pixels per canvas unit).
    float FeetRow(float screenPixelsHigh, float canvas) const;
};

} // namespace norvash::demo
