#pragma once

#include "engine/ui/LinearLayoutGroup.h"

namespace norvash {

// Lays its children out left to right.
class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup()
        : LinearLayoutGroup(false)
    { }
};

} // namespace norvash
