#pragma once

#include "engine/loop/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "gui/IGUISetter.h"

#include <string>

namespace norvash {

class UIImage;

// Gives the node whose subtree holds it the key "image" for the UI image on its own object.
// A picture that arrives resizes the image unless setHeight is false: to the width a layout
// group gives it, keeping the picture's proportions, or else to its pixel size × 16 ÷ the
// sprite scale (at most 32).
class ImageSetter : public Component, public IGUISetter {
public:
    bool setHeight = true;

    bool Set(const std::vector<std::string>& keys, int offset, int index, const Value& value) override;
    std::span<const std::string_view> ClaimedKeys() const override
    {
        static constexpr std::string_view keys[] = { "image" };
        return keys;
    }

    // Sizes the image after a picture has been applied to it.
    virtual void OnLoadImage(UIImage& image);

protected:
    Routine LoadImage(Handle<UIImage> image, std::string name);

private:
    static Routine LoadImageRoutine(Handle<ImageSetter> setter, Handle<UIImage> image, std::string name);
};

} // namespace norvash
