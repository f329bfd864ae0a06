#pragma once

#include "gui/KeyPath.h"
#include "net/ValueMap.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace norvash {

// A component in a node's subtree that may claim a key of a GUI message before the node's own
// property keys are tried. Set returns true when it handled the key, which ends the call.
class IGUISetter {
public:
    virtual ~IGUISetter() = default;
    virtual bool Set(const std::vector<std::string>& keys, int offset, int index, const Value& value) = 0;
    // Every key for which Set may return true. A node offers a setter only these keys, which
    // lets it keep its setters by key instead of searching its subtree for each message.
    virtual std::span<const std::string_view> ClaimedKeys() const = 0;
};

} // namespace norvash
