/*
 * Handles the "image" key by loading a picture and putting it on the UI image of the setter's own
 * object. Set only starts the work and returns; LoadImageRoutine then waits for the asset, makes
 * the sprite, shows it and lets OnLoadImage size the image. Since the routine can outlive the
 * node, it holds the setter and the image through handles.
 */
#include "gui/ImageSetter.h"

#include "assets/SpriteData.h"
#include "engine/core/Log.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/LinearLayoutGroup.h"
#include "engine/ui/UIImage.h"
#include "gui/GuiError.h"
#include "gui/GuiPicture.h"

#include <algorithm>

namespace norvash {

bool ImageSetter::Set(const std::vector<std::string>& keys, int offset, int, const Value& value)
{
    if (const std::string* key = KeyAt(keys, offset); !key || *key != "image")
        return false;
    std::string name = GuiError::NeedStringOrNone("image", value);
    UIImage* image = Object().GetComponent<UIImage>();
    if (Log::IsEnabled())
        Log::Info("ImageSetter.Set " + (image ? "UIImage on " + Object().Name() : std::string("null")) + " "
            + value.ToString());
    // The key counts as handled even without a UI image: the load still runs, and the routine
    // stops at its null target.
    GuiPicture::StartOnMain(*this, LoadImage(Handle<UIImage>(image), std::move(name)));
    return true;
}

Routine ImageSetter::LoadImage(Handle<UIImage> image, std::string name)
{
    return LoadImageRoutine(Handle<ImageSetter>(this), std::move(image), std::move(name));
}

// Static, with the name taken by value, so that the waiting routine keeps its own copies and does
// not rest on a live this pointer.
Routine ImageSetter::LoadImageRoutine(Handle<ImageSetter> setter, Handle<UIImage> image, std::string name)
{
    co_await GuiPicture::StartLoad(*setter, GuiPicture::AssetName(name));
    std::optional<Sprite> sprite = GuiPicture::MakeSprite(name);
    if (!sprite)
        co_return;
    // The node may have gone during the wait, so both handles are resolved only now, after the
    // last suspension.
    ImageSetter* s = setter.Get();
    UIImage* target = image.Get();
    if (!s || s->Object().IsDestroyed() || !target)
        co_return;
    if (GuiPicture::Show(*target, *sprite))
        s->OnLoadImage(*target);
}

void ImageSetter::OnLoadImage(UIImage& image)
{
    if (!setHeight || !image.sprite)
        return;
    Rect& rect = image.Object().GetRect();
    float width = image.sprite.rect.width;
    float height = image.sprite.rect.height;
    SceneObject* parent = image.Object().Parent();
    auto* group = parent ? parent->GetComponent<LinearLayoutGroup>() : nullptr;
    if (group && group->childControlWidth) {
        // A 64 × 32 picture in a width of 100 gets the height 100 × 32 / 64 = 50. A zero width
        // would divide by zero and is skipped.
        if (width > 0)
            rect.sizeDelta.y = rect.sizeDelta.x * height / width;
        return;
    }
    float f = std::min(32.0f, SpriteData::scale);
    // A scale of 0 or below (the server's to set) has no size to give: the image keeps its own.
    if (!(f > 0))
        return;
    // At scale 16 the image has the picture's pixel size; at 64 the cap makes f 32, which gives
    // half of it.
    rect.sizeDelta = { width * 16 / f, height * 16 / f };
}

} // namespace norvash
