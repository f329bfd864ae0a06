#pragma once

#include "engine/ui/LinearLayoutGroup.h"

namespace norvash {

// Lays its children out top to bottom.
class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    VerticalLayoutGroup()
        : LinearLayoutGroup(true)
    { }
};

} // namespace norvash
