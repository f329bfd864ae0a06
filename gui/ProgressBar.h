#pragma once

#include "gui/GUINode.h"

namespace norvash {

class UIImage;

// A bar filled from the left: the UI image on contentNode is the filled part, the one on
// valueNode (where the common "image" key loads) the background. Takes "bar" (a picture name
// for the filled part) and "value" (an integer percentage; below 0 empty, above 100 full).
// World objects set "value" directly for their life bars.
class ProgressBar : public GUINode {
public:
    void Set(const std::vector<std::string>& keys, int offset, int index, const Value& value) override;
    // The bar image is a filled image from the start, so that a bar shows its template's fill
    // amount (empty, normally) before the first "value".
    void Awake() override;

private:
    UIImage& NeedBar(const std::string& key) const;
};

} // namespace norvash
