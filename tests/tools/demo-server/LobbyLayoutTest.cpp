#include "tools/demo-server/LobbyLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace norvash::demo::test {
namespace {

bool Overlap(const LobbyBox& a, const LobbyBox& b)
{
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

bool Inside(const LobbyBox& inner, const LobbyBox& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() + 0.01f
        && inner.Bottom() <= outer.Bottom() + 0.01f;
}

// On every screen the lobby allows (at least 540 x 900 canvas units), from the desktop window
// to a large phone at both scales: the widgets lie on the screen without covering each other,
// the world keeps the middle, and the avatar with its label stands in it above the line below
// which the client fades what stands low on the screen.
TEST(LobbyLayoutTest, TheWidgetsLeaveTheMiddleToTheWorldOnEveryScreen)
{
    struct Screen {
        int width, height, canvas;
        float openShare; // the least share of the height left to the world
    };
    const Screen screens[] = {
        { 540, 960, 1, 0.40f },
        { 720, 1280, 1, 0.45f },
        { 1080, 1920, 1, 0.45f },
        { 1080, 1920, 2, 0.40f },
        { 1440, 2560, 1, 0.45f },
        { 1440, 2560, 2, 0.45f },
        { 540, 900, 1, 0.35f },
    };
    // The tallest avatar figure above its feet, in screen pixels at the default camera zoom.
    constexpr float figure = 124;
    for (const Screen& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " at " + std::to_string(s.canvas));
        const float W = static_cast<float>(s.width) / s.canvas, H = static_cast<float>(s.height) / s.canvas;
        const LobbyLayout L(W, H);
        const LobbyBox screen { 0, 0, W, H };
        const std::vector<std::pair<const char*, LobbyBox>> widgets { { "band", L.band }, { "chat", L.chat },
            { "bet", L.bet }, { "round", L.round }, { "say", L.say }, { "mic", L.mic }, { "settings", L.settings },
            { "wave", L.wave }, { "leave", L.leave } };
        for (size_t i = 0; i < widgets.size(); ++i) {
            EXPECT_TRUE(Inside(widgets[i].second, screen)) << widgets[i].first;
            EXPECT_GT(widgets[i].second.width, 0) << widgets[i].first;
            for (size_t j = i + 1; j < widgets.size(); ++j)
                EXPECT_FALSE(Overlap(widgets[i].second, widgets[j].second))
                    << widgets[i].first << " and " << widgets[j].first;
        }
        for (const LobbyBox& inBand : { L.face, L.title, L.status })
            EXPECT_TRUE(Inside(inBand, L.band));
        EXPECT_FALSE(Overlap(L.face, L.title));
        EXPECT_GE(L.bet.width, 320); // the number's steps keep their least width
        EXPECT_GE(L.title.width, 16 * 24); // "Lobby: Ann · 100"

        EXPECT_GE(L.OpenBottom() - L.OpenTop(), s.openShare * H);
        const float c = static_cast<float>(s.canvas);
        const float feet = L.FeetRow(static_cast<float>(s.height), c);
        EXPECT_LE(feet, 0.51f * s.height);
        EXPECT_LE(feet, L.OpenBottom() * c);
        EXPECT_GE(feet - figure - LobbyLayout::labelHeight * c, L.OpenTop() * c) << "the label under the band";
    }
}

} // namespace
} // namespace norvash::demo::test
