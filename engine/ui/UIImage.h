#pragma once

#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutSource.h"
#include "engine/ui/UiTypes.h"

#include <array>
#include <string_view>
#include <utility>

namespace norvash {

// A picture in a rectangle: the sprite stretched over the rectangle (or fitted inside it,
// keeping the sprite's proportions, when preserveAspect is set), tinted by colour unless
// tintSprite is off; without a sprite, the rectangle filled with the colour. A filled image
// draws only a part: fillAmount (0 to 1) of it from the fill origin along the fill method's
// axis, as progress bars do. Its preferred size is the sprite's size in texels divided by the
// canvas scale.
class UIImage : public Graphic, public LayoutSource {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical };
    // Left and Right for horizontal fills, Bottom and Top for vertical ones.
    enum class FillOrigin { Left, Right, Bottom, Top };

    Sprite sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Left;
    bool preserveAspect = false;
    // Off: a sprite is drawn as it is, and the colour only fills the rectangle while there is
    // no sprite (a bar that is green until a picture of the server's arrives).
    bool tintSprite = true;

    // 0 to 1; values outside are drawn as the nearer end.
    float fillAmount = 1;
    void SetFillAmount(float amount);

    // What the sprite is multiplied by when drawn.
    Color SpriteColor() const { return tintSprite ? color : Color::White(); }

    void DrawGraphic(UiPainter& painter, const RectF& pixels, float scaleFactor) override;
    AxisSizes LayoutSizes(Axis axis) const override;
    void HashLayoutInput(LayoutHash& hash) const override
    {
        hash.Add(sprite.texture.get());
        hash.Add(sprite.rect.Size());
    }

    // The part of pixels the image covers after the aspect fit and the fill: the drawn
    // rectangle and the texels it shows (sprite texels with origin at the bottom left).
    struct Placement {
        RectF pixels;
        RectF source;
    };
    Placement Place(const RectF& pixels) const;
};

template <> struct EnumNames<UIImage::Type> {
    static constexpr std::array values { std::pair { std::string_view("Simple"), UIImage::Type::Simple },
        std::pair { std::string_view("Filled"), UIImage::Type::Filled } };
};
template <> struct EnumNames<UIImage::FillMethod> {
    static constexpr std::array values { std::pair { std::string_view("Horizontal"), UIImage::FillMethod::Horizontal },
        std::pair { std::string_view("Vertical"), UIImage::FillMethod::Vertical } };
};
template <> struct EnumNames<UIImage::FillOrigin> {
    static constexpr std::array values { std::pair { std::string_view("Left"), UIImage::FillOrigin::Left },
        std::pair { std::string_view("Right"), UIImage::FillOrigin::Right },
        std::pair { std::string_view("Bottom"), UIImage::FillOrigin::Bottom },
        std::pair { std::string_view("Top"), UIImage::FillOrigin::Top } };
};

} // namespace norvash
