#pragma once

#include "engine/scene/Component.h"
#include "engine/ui/LayoutSource.h"
#include "engine/ui/UiTypes.h"

#include <array>
#include <string_view>
#include <utility>

namespace norvash {

// Sizes its own rectangle to the minimum or preferred size of its object's layout sources
// (its text, image or layout group), each axis on its own.
class ContentSizeFitter : public Component, public LayoutController {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    bool ControlsSelf() const override { return true; }
    void SetLayout(Axis axis, const RectF& own, const RectF& parent) override;
    void HashLayoutInput(LayoutHash& hash) const override
    {
        hash.Add(static_cast<int>(horizontalFit));
        hash.Add(static_cast<int>(verticalFit));
    }
};

template <> struct EnumNames<ContentSizeFitter::FitMode> {
    static constexpr std::array values { std::pair { std::string_view("Unconstrained"),
                                             ContentSizeFitter::FitMode::Unconstrained },
        std::pair { std::string_view("MinSize"), ContentSizeFitter::FitMode::MinSize },
        std::pair { std::string_view("PreferredSize"), ContentSizeFitter::FitMode::PreferredSize } };
};

} // namespace norvash
