/*
 * Runs a real server over a temporary folder, points the loader at it, and follows one picture
 * through the loader's cache after the drop-down that wanted it has been removed. The server's
 * request count then shows whether a later node reused the cached copy. The loader's base address
 * and cache are static, so the fixture saves the address before changing it and puts it back
 * afterwards.
 */
#include "assets/Loader.h"
#include "engine/render/Texture.h"
#include "engine/ui/UIImage.h"
#include "tests/engine/http/nginx/NginxServer.h"
#include "tests/gui/GuiFixture.h"
#include "tools/sprpack/PngImage.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

// Pictures fetched from a real asset server while the nodes that asked for them go away.
class PictureDownloadTest : public test::GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        folder = test::NginxServer::MakeTempFolder("gui-pictures");
        sprpack::PngImage picture(24, 12);
        for (auto& b : picture.rgba)
            b = 180;
        picture.Write(folder / "pic.png");
        server = std::make_unique<test::NginxServer>(folder);
        savedBase = Loader::BaseUrl();
        Loader::SetBaseUrl(server->Origin() + "/");
    }
    void TearDown() override
    {
        Loader::SetBaseUrl(savedBase);
        server.reset();
        GuiFixture::TearDown();
    }
    // Frames until the cache holds the picture, or a bound passes.
    bool WaitForCache(const std::string& name)
    {
        // An entry with an empty asset does not count as arrived, so the loop runs on past it.
        // After 600 frames it gives up and returns false, which fails the test instead of hanging
        // it.
        for (int i = 0; i < 600; ++i) {
            if (auto it = Loader::cache.find(name); it != Loader::cache.end() && it->second)
                return true;
            RunFrames(1);
        }
        return false;
    }

    std::filesystem::path folder;
    std::unique_ptr<test::NginxServer> server;
    std::string savedBase;
};

TEST_F(PictureDownloadTest, ADownloadOutlivesTheDropDownThatAskedForIt)
{
    Queue("d", Map({ { "type", "ImageDropdown" }, { "images", Map({ { "a", "pic.png" } }) } }));
    // Both messages wait in the queue for the one Flush, so no frame is run by the test between
    // making the node and removing it.
    Queue("d", Value()); // gone before its picture arrives
    Flush();
    ASSERT_TRUE(WaitForCache("pic.png")) << "the download completes and fills the cache";
    EXPECT_EQ(server->Requests("/pic.png"), 1);

    Send("i", Map({ { "type", "Image" }, { "image", "pic.png" } }));
    RunSeconds(0.3);
    auto* image = Find("i")->GetComponent<UIImage>();
    ASSERT_TRUE(image->sprite) << "a later user gets the cached picture";
    EXPECT_EQ(image->sprite.rect, (RectF { 0, 0, 24, 12 }));
    EXPECT_EQ(server->Requests("/pic.png"), 1) << "fetched once";
}

} // namespace
} // namespace norvash
