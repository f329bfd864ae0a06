// Tinted draws on the software device: the tint is multiplied into a copy of its own, kept per
// colour under the shared budget and freed with the texture, giving exactly the pixels SDL's
// colour modulation gives; a tint that keeps changing falls back to modulation; opaque fills
// and copies replace what lies below.
#include "tests/engine/render/RenderFixture.h"

#include <SDL.h>

#include <functional>

namespace norvash {
namespace {

using test::RenderFixture;

class TintCacheTest : public RenderFixture {
protected:
    std::vector<uint8_t> Draw(const std::function<void(SdlRenderDevice&)>& draws)
    {
        SdlRenderDevice& d = platform->Device();
        d.Clear(Color { 0.2f, 0.4f, 0.6f, 1 });
        draws(d);
        d.EndFrame();
        return d.ReadPixels();
    }
    // A texture with every alpha, so that blending and modulation are both exercised.
    static std::shared_ptr<Texture> Ramp()
    {
        std::vector<uint8_t> px(32 * 16 * 4);
        for (int i = 0; i < 32 * 16; ++i) {
            px[size_t(i) * 4 + 0] = uint8_t(i * 7);
            px[size_t(i) * 4 + 1] = uint8_t(255 - i);
            px[size_t(i) * 4 + 2] = uint8_t(i * 3);
            px[size_t(i) * 4 + 3] = uint8_t(i % 256);
        }
        return Texture::FromPixels(32, 16, std::move(px));
    }
};

TEST_F(TintCacheTest, ATintedCopyDrawsWhatModulationDrawsAndIsKeptPerColour)
{
    auto ramp = Ramp();
    SdlRenderDevice& d = platform->Device();
    const Color tints[] = { { 1, 0.5f, 0.25f, 1 }, { 0.3f, 0.9f, 1, 0.6f } };
    for (const Color& tint : tints) {
        // What SDL's own modulation gives, drawn straight on the renderer.
        SDL_Renderer* sdl = d.NativeRenderer();
        const std::vector<uint8_t> expected = Draw([&](SdlRenderDevice&) {
            std::vector<uint32_t> argb(32 * 16);
            for (size_t i = 0; i < argb.size(); ++i) {
                const uint8_t* p = ramp->Pixels().data() + i * 4;
                argb[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
            }
            SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 32, 16);
            SDL_UpdateTexture(t, nullptr, argb.data(), 32 * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(t, Uint8(std::lround(tint.r * 255)), Uint8(std::lround(tint.g * 255)),
                Uint8(std::lround(tint.b * 255)));
            SDL_SetTextureAlphaMod(t, Uint8(std::lround(tint.a * 255)));
            SDL_Rect dst { 10, 20, 32, 16 };
            SDL_RenderCopy(sdl, t, nullptr, &dst);
            SDL_RenderFlush(sdl);
            SDL_DestroyTexture(t);
        });
        const std::vector<uint8_t> drawn = Draw([&](SdlRenderDevice& dev) {
            dev.DrawTexture(*ramp, { 0, 0, 32, 16 }, { 10, 20, 32, 16 }, tint, false, {});
        });
        // SDL's plain blend rounds a little differently from its modulating one.
        int worst = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
            worst = std::max(worst, std::abs(int(drawn[i]) - int(expected[i])));
        EXPECT_LE(worst, 2);
        EXPECT_NE(drawn, Draw([](SdlRenderDevice&) { }));
        // Half of it under a clip: the same copy.
        Draw([&](SdlRenderDevice& dev) {
            dev.SetClip(RectF { 26, 0, 100, 100 });
            dev.DrawTexture(*ramp, { 0, 0, 32, 16 }, { 10, 20, 32, 16 }, tint, false, {});
        });
    }
    EXPECT_EQ(d.TintedCopyCount(), 2u) << "one copy per colour, whatever is clipped";
    EXPECT_EQ(d.TintedCopyBytes(), 2u * 32 * 16 * 4);

    // Scaled and tinted: one copy at the drawn size.
    Draw([&](SdlRenderDevice& dev) {
        dev.DrawTexture(*ramp, { 0, 0, 32, 16 }, { 0, 0, 64, 32 }, tints[0], false, {});
    });
    EXPECT_EQ(d.TintedCopyCount(), 3u);
    ramp.reset();
    EXPECT_EQ(d.TintedCopyCount(), 0u) << "the copies go with the texture";
    EXPECT_EQ(d.TintedCopyBytes(), 0u);
    EXPECT_EQ(d.CopyBytes(), 0u);
}

TEST_F(TintCacheTest, ATintThatKeepsChangingIsModulatedAndTheBudgetHolds)
{
    auto ramp = Ramp();
    SdlRenderDevice& d = platform->Device();
    std::vector<uint8_t> last;
    for (int i = 0; i < 200; ++i) {
        const Color fade { 1, 1, 1, float(i % 100 + 1) / 101 };
        last = Draw([&](SdlRenderDevice& dev) {
            dev.DrawTexture(*ramp, { 0, 0, 32, 16 }, { 10, 20, 32, 16 }, fade, false, {});
        });
    }
    EXPECT_LE(d.TintedCopyCount(), 8u * 4) << "a fade makes a few copies, not one per frame";
    d.SetCopyBudget(0);
    EXPECT_EQ(d.TintedCopyBytes(), 0u);
    EXPECT_EQ(d.CopyBytes(), 0u);
}

TEST_F(TintCacheTest, OpaqueFillsAndCopiesReplaceWhatLiesBelow)
{
    auto solid = Solid(8, 8, { 10, 200, 30, 255 });
    const std::vector<uint8_t> px = Draw([&](SdlRenderDevice& d) {
        d.FillRect({ 0, 0, 40, 40 }, Color { 1, 0, 0, 0.5f });
        d.FillRect({ 5, 5, 20, 20 }, Color { 0, 0, 1, 1 });
        d.DrawTexture(*solid, { 0, 0, 8, 8 }, { 30, 30, 8, 8 }, Color::White(), false, {});
        d.DrawTexture(*solid, { 0, 0, 8, 8 }, { 50, 50, 8, 8 }, Color { 1, 1, 1, 0.5f }, false, {});
    });
    auto at = [&](int x, int y) {
        const uint8_t* p = px.data() + (size_t(y) * kWidth + x) * 4;
        return Rgba { p[0], p[1], p[2], p[3] };
    };
    EXPECT_EQ(at(10, 10), (Rgba { 0, 0, 255, 255 }));
    const Rgba blended = at(2, 2);
    EXPECT_NEAR(blended[0], 153, 2) << "a translucent fill still blends";
    EXPECT_NEAR(blended[1], 51, 2);
    EXPECT_NEAR(blended[2], 76, 2);
    EXPECT_EQ(at(33, 33), (Rgba { 10, 200, 30, 255 }));
    const Rgba half = at(53, 53);
    EXPECT_NEAR(half[1], (200 + 102) / 2, 2) << "an opaque picture drawn translucent still blends";
}

} // namespace
} // namespace norvash
