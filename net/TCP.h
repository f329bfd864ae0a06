#pragma once

#include "net/BaseConnection.h"
#include "net/Endpoint.h"
#include "net/FrameReader.h"
#include "net/OutPacket.h"
#include "net/TcpSocket.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace norvash {

// The registry of open links to game servers. Typical use, by the client's main controller:
//
//     conn = TCP::CreateConnection(host, port, handler);  // at start-up; may throw LinkError
//     conn->Send(std::move(initPacket));                  // queues only
//     TCP::Update();                                      // once per frame: receive, dispatch, send
//     TCP::Destroy();                                     // when the controller goes away
//
// Everything runs on the frame thread and nothing waits for the network: the connect is started
// in CreateConnection and completed by later updates, while the frames go on; packets sent
// meanwhile wait in the queue until the link is up.
class TCP {
public:
    // One link: a connected socket, the receive buffer that frames are cut from, and the queue
    // of packets not yet fully written.
    //
    // Each Update() receives what has already arrived, a buffer's free room at a time, and
    // hands every complete frame to the handler as an InPacket viewing the buffer, in stream
    // order; it goes on receiving until the socket has nothing more or the update has used its
    // share of the frame (readShare), so that a server sending a large world at login is not
    // held to one buffer per frame. It receives straight away, with no readiness poll first:
    // an empty socket costs one call, and a receive finds the end of the stream as well. Then it makes exactly one
    // non-blocking send call for the packet at the front of the queue; what the call does not take is sent from the
    // same offset in a later update, before any later packet. So each packet takes at least one frame to leave, and
    // packets leave in the order of the Send calls.
    //
    // A loss (the peer closed the link, a frame without its mark, a socket error, or an error
    // escaping the handler) is reported once, by calling the handler with both arguments
    // null; from then on the link is quiet: no more frames, no more reports, nothing sent.
    class Connection : public BaseConnection {
    public:
        // A packet handed to Send and the count of its bytes already written to the socket.
        struct Resend {
            explicit Resend(OutPacket packet)
                : packet(std::move(packet))
            { }
            OutPacket packet;
            int32_t offset = 0;
        };

        // How long a connect may go unanswered before it counts as failed.
        static inline std::chrono::milliseconds connectTimeout { 10000 };
        // The socket's send buffer in bytes; 0 leaves the system's size (which grows as needed).
        static inline int sendBufferSize = 0;
        // How long one update may go on receiving and handling frames before it leaves the
        // rest to the next frame: a few milliseconds of the 33 of a frame at 30 frames a second.
        // The update always receives and handles at least one buffer when data is there.
        static inline std::chrono::microseconds readShare { 4000 };

        // Resolves host to its first IPv4 address and starts a connect to it and port. A host
        // that does not resolve, or has no IPv4 address, or a port outside 0..65535, raises
        // LinkError. A connect that fails, or is not answered within connectTimeout, is logged
        // and reported by calling action with both arguments null (from here when it fails at
        // once, else from the update that finds it); the connection then stays silent.
        Connection(const std::string& host, int32_t port, PacketHandler action);
        ~Connection() override;

        // One polling step; see the class comment.
        void Update();
        // Fills in the packet's length field and queues it; nothing is written here. A payload
        // over 65535 bytes raises ProtocolError and nothing is queued.
        void Send(OutPacket packet) override;
        void Close();

        const Endpoint& GetAddr() const { return addr; }
        bool IsConnected() const { return tcpClient.IsOpen() && !connecting; }
        // True while the connect has been started and not yet made or given up.
        bool IsConnecting() const { return tcpClient.IsOpen() && connecting; }
        // True once a loss has been reported through the handler.
        bool IsLost() const { return lost; }
        // The packets not yet fully written, the front one first.
        const std::deque<Resend>& GetResend() const { return resend; }

    private:
        void ReportLoss(std::string reason);
        // Completes the connect when it has been made; false while it has not.
        bool FinishConnect();
        // Receives into the buffer's free room and hands out the frames that completed; true
        // when it filled the room (so that more may be waiting) and the link is still up.
        bool Receive();
        void SendFront();

        TcpSocket tcpClient;
        Endpoint addr;
        std::deque<Resend> resend;
        PacketHandler action;
        FrameReader packetData;
        bool lost = false;
        bool connecting = false;
        std::chrono::steady_clock::time_point connectDeadline;
    };

    // Opens a link and registers it under its endpoint (an earlier link to the same endpoint
    // leaves the registry, and closes once nobody holds it). Errors from the constructor
    // propagate and nothing is registered.
    static std::shared_ptr<Connection> CreateConnection(const std::string& ip, int32_t port, PacketHandler action);
    // Updates every registered link, in endpoint order. Call once per frame.
    static void Update();
    // Closes every registered link and empties the registry.
    static void Destroy();

    static inline std::map<Endpoint, std::shared_ptr<Connection>> connections;
    // Why the last reported loss happened, set just before the handler hears of it: the
    // failure's own words ("Connect to 127.0.0.1:1: Connection refused"), "closed by the
    // server", or "protocol error: " and what was wrong with what the server sent.
    static inline std::string lossReason;

private:
    // The links being updated, kept alive for the walk even if a handler empties the registry.
    static inline std::vector<std::shared_ptr<Connection>> updating;
};

} // namespace norvash
