#pragma once

#include "net/ValueMap.h"

#include <string>

namespace norvash {

// Told of each GUI change as Main::SendUI hands it to the link: the key path (the node id and
// its event suffix) and the value, absent for a click. A test driver watches the changes a
// client sends this way, without taking part in sending them.
class SentGUIObserver {
public:
    virtual ~SentGUIObserver() = default;
    virtual void OnSentGUI(const std::string& key, const Value& value) = 0;
};

} // namespace norvash
