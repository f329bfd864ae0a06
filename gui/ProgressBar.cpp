/*
 * Drives a progress bar through the fill amount of the image on contentNode. "value" changes how
 * much of it shows and "bar" changes its picture, while keys it does not know go on to GUINode.
 */
#include "gui/ProgressBar.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "gui/GuiError.h"

#include <algorithm>

namespace norvash {

UIImage& ProgressBar::NeedBar(const std::string& key) const
{
    return Need<UIImage>(contentNode, key, "bar image");
}

namespace {

void MakeFilled(UIImage& bar)
{
    bar.type = UIImage::Type::Filled;
    bar.fillMethod = UIImage::FillMethod::Horizontal;
    bar.fillOrigin = UIImage::FillOrigin::Left;
}

} // namespace

// A missing bar image is tolerated at creation; it becomes an error only when a key needs it.
void ProgressBar::Awake()
{
    if (UIImage* bar = Find<UIImage>(contentNode))
        MakeFilled(*bar);
}

void ProgressBar::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    if (const std::string* at = KeyAt(keys, offset)) {
        const std::string& key = *at;
        if (key == "bar") {
            UIImage& bar = NeedBar(key);
            const SmallString* name = value.TryAs<std::string>();
            // Unlike the "image" key of ImageSetter, an absent value is refused here rather than
            // read as an empty name.
            if (!name)
                throw GuiError("GUI key bar needs a picture name");
            StartOnMain(LoadImage(Handle<UIImage>(&bar), *name));
            return;
        }
        if (key == "value") {
            UIImage& bar = NeedBar(key);
            int32_t percent = GuiError::NeedInt(key, value);
            // Repeated here so that the fill amount works even if the bar image was not there or
            // not yet filled in Awake.
            MakeFilled(bar);
            // 45 gives 0.45, 150 is cut to 1 and -5 to 0.
            bar.SetFillAmount(std::clamp(static_cast<float>(percent) * 0.01f, 0.0f, 1.0f));
            return;
        }
    }
    GUINode::Set(keys, offset, index, value);
}

} // namespace norvash
