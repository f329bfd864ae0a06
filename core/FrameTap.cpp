/*
 * Shows the frames of a link to registered observers without changing what is sent. Add and Remove
 * keep a static list of borrowed pointers, so an observer has to be removed before it is
 * destroyed. Outgoing packets are copied to the observers by the wrapper that Wrap puts around the
 * link; incoming ones come in through Arrived. Observers are called at once, in the order they
 * were added.
 */
#include "core/FrameTap.h"

#include "net/InPacket.h"
#include "net/OutPacket.h"

#include <algorithm>

namespace norvash {

namespace {

class TappedConnection : public BaseConnection {
public:
    explicit TappedConnection(std::shared_ptr<BaseConnection> link)
        : link_(std::move(link))
    { }

    void Send(OutPacket packet) override
    {
        if (FrameTap::Observing()) [[unlikely]] {
            // The link fills in the length field as it queues the packet; the observers see
            // the frame as it will leave.
            const size_t length = packet.GetLength();
            // Copied before the packet is moved into the link below.
            std::vector<uint8_t> frame(packet.GetBuffer().begin(), packet.GetBuffer().begin() + length);
            if (frame.size() >= 4) {
                const size_t payload = frame.size() - 4;
                // Low byte first, without the 4 header bytes: a 300-byte frame holds 296, or
                // 0x0128, so byte 2 becomes 0x28 and byte 3 becomes 0x01.
                frame[2] = static_cast<uint8_t>(payload & 0xFF);
                frame[3] = static_cast<uint8_t>((payload >> 8) & 0xFF);
            }
            FrameTap::Sent(frame);
        }
        link_->Send(std::move(packet));
    }

private:
    std::shared_ptr<BaseConnection> link_;
};

} // namespace

void FrameTap::Add(FrameObserver* observer)
{
    if (observer && std::find(observers.begin(), observers.end(), observer) == observers.end())
        observers.push_back(observer);
}

void FrameTap::Remove(FrameObserver* observer)
{
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}

std::shared_ptr<BaseConnection> FrameTap::Wrap(std::shared_ptr<BaseConnection> link)
{
    // A null link stays null, so the caller can still test for it; a wrapper around it would fail
    // on the first Send.
    if (!link)
        return link;
    return std::make_shared<TappedConnection>(std::move(link));
}

void FrameTap::Arrived(const Endpoint* remote, InPacket* packet)
{
    // A missing packet or remote counts as a lost link.
    if (packet && remote)
        Received(*packet);
    else
        Lost();
}

void FrameTap::Received(InPacket& packet)
{
    // An observer may add or remove observers (the inspector's first capture), so the list is
    // walked by position.
    const std::span<const uint8_t> frame = packet.GetReader().Bytes();
    for (size_t i = 0; i < observers.size(); ++i)
        observers[i]->OnFrame(PacketDirection::FromServer, frame);
}

void FrameTap::Failed(const std::string& error)
{
    for (size_t i = 0; i < observers.size(); ++i)
        observers[i]->OnFrameFailed(error);
}

void FrameTap::Lost()
{
    for (size_t i = 0; i < observers.size(); ++i)
        observers[i]->OnLinkLost();
}

void FrameTap::Sent(std::span<const uint8_t> frame)
{
    for (size_t i = 0; i < observers.size(); ++i)
        observers[i]->OnFrame(PacketDirection::FromClient, frame);
}

} // namespace norvash
