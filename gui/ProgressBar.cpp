#include "gui/ProgressBar.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "gui/GuiError.h"

#include <algorithm>

namespace norvash {

UIImage& ProgressBar::NeedBar(const std::string& key) const
{
    SceneObject* object = Live(contentNode);
    UIImage* image = object ? object->GetComponent<UIImage>() : nullptr;
    if (!image)
        throw GuiError("GUI key " + key + " on progress bar " + GetId() + ", which has no bar image");
    return *image;
}

namespace {

void MakeFilled(UIImage& bar)
{
    bar.type = UIImage::Type::Filled;
    bar.fillMethod = UIImage::FillMethod::Horizontal;
    bar.fillOrigin = UIImage::FillOrigin::Left;
}

} // namespace

void ProgressBar::Awake()
{
    if (SceneObject* object = Live(contentNode))
        if (auto* bar = object->GetComponent<UIImage>())
            MakeFilled(*bar);
}

void ProgressBar::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    if (offset >= 0 && offset < static_cast<int>(keys.size())) {
        const std::string& key = keys[offset];
        if (key == "bar") {
            UIImage& bar = NeedBar(key);
            const std::string* name = value.TryAs<std::string>();
            if (!name)
                throw GuiError("GUI key bar needs a picture name");
            ImageTarget target;
            target.image = &bar;
            StartOnMain(LoadImage(std::move(target), *name));
            return;
        }
        if (key == "value") {
            UIImage& bar = NeedBar(key);
            int32_t percent = GuiError::NeedInt(key, value);
            MakeFilled(bar);
            bar.SetFillAmount(std::clamp(static_cast<float>(percent) * 0.01f, 0.0f, 1.0f));
            return;
        }
    }
    GUINode::Set(keys, offset, index, value);
}

} // namespace norvash
