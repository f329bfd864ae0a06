#pragma once

#include "net/BaseConnection.h"
#include "net/FrameObserver.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace norvash {

class InPacket;
struct Endpoint;

// Where the main controller shows its link's frames to the frame observers (the transcript,
// the inspector). With no observer, a frame costs one test of an empty list in each direction:
// the received side in Main::OnPacket, the sent side in the connection that Wrap puts in front
// of the link.
class FrameTap {
public:
    // Static, so that an observer outlives the scene reload of a reconnect.
    static inline std::vector<FrameObserver*> observers;

    static void Add(FrameObserver* observer);
    static void Remove(FrameObserver* observer);
    static bool Observing() { return !observers.empty(); }

    // The link as the controller sends through it: every packet handed to it is shown to the
    // observers, then handed on.
    static std::shared_ptr<BaseConnection> Wrap(std::shared_ptr<BaseConnection> link);

    // The controller's side: a received frame before it is handled, the failure of its
    // handling, a lost link.
    static void Arrived(const Endpoint* remote, InPacket* packet);
    static void Received(InPacket& packet);
    static void Failed(const std::string& error);
    static void Lost();
    static void Sent(std::span<const uint8_t> frame);
};

} // namespace norvash
