#include "net/TCP.h"

#include "engine/core/Log.h"
#include "net/FrameWriter.h"
#include "net/LinkError.h"

#include <cstdint>
#include <exception>
#include <optional>

namespace norvash {

TCP::Connection::Connection(const std::string& host, int32_t port, PacketHandler action)
{
    std::optional<uint32_t> address = TcpSocket::ResolveIPv4(host);
    if (Log::IsEnabled())
        Log::Info("Get address " + host + "->" + (address ? Endpoint { *address, 0 }.AddressText() : "") + ", port "
            + std::to_string(port));
    if (!address)
        throw LinkError("Host " + host + " has no IPv4 address");
    if (port < 0 || port > 0xFFFF)
        throw LinkError("Port " + std::to_string(port) + " is out of range");
    addr = Endpoint { *address, static_cast<uint16_t>(port) };
    try {
        tcpClient = TcpSocket::StartConnect(addr, sendBufferSize);
        connecting = true;
        connectDeadline = std::chrono::steady_clock::now() + connectTimeout;
        // A connect on this machine is usually made at once.
        FinishConnect();
    } catch (const std::exception& e) {
        Log::Error(e.what());
        tcpClient.Close();
        lost = true;
        lossReason = e.what();
        if (action)
            action(nullptr, nullptr);
        return;
    }
    this->action = std::move(action);
}

bool TCP::Connection::FinishConnect()
{
    if (!connecting)
        return true;
    if (tcpClient.ConnectDone(addr)) {
        connecting = false;
        return true;
    }
    if (std::chrono::steady_clock::now() >= connectDeadline)
        throw LinkError(
            "Connect to " + addr.ToString() + ": no answer within " + std::to_string(connectTimeout.count()) + " ms");
    return false;
}

TCP::Connection::~Connection() = default;

void TCP::Connection::Close()
{
    tcpClient.Close();
}

void TCP::Connection::ReportLoss(std::string reason)
{
    if (lost)
        return;
    lost = true;
    lossReason = std::move(reason);
    if (action)
        action(nullptr, nullptr);
}

void TCP::Connection::Send(OutPacket packet)
{
    FrameWriter::Seal(packet);
    resend.emplace_back(std::move(packet));
}

void TCP::Connection::Update()
{
    if (!tcpClient.IsOpen() || lost)
        return;
    if (connecting) {
        try {
            if (!FinishConnect())
                return;
        } catch (const std::exception& e) {
            Log::Error(e.what());
            Close();
            ReportLoss(e.what());
            return;
        }
    }
    try {
        // Receives straight into the buffer's free room, as a plain receive loop does: a
        // receive that filled the room may have left more behind, one that took less found
        // the socket empty, and one that finds the stream ended reports the loss. The share
        // is counted from the first full receive, so that an update that finds little or
        // nothing does not look at the clock.
        std::optional<std::chrono::steady_clock::time_point> deadline;
        while (Receive()) {
            const auto now = std::chrono::steady_clock::now();
            if (!deadline)
                deadline = now + readShare;
            if (now >= *deadline)
                break;
        }
        if (lost || !tcpClient.IsOpen())
            return;
        SendFront();
    } catch (const LinkError& e) {
        Log::Error(e.what());
        ReportLoss(e.what());
    } catch (const std::exception& e) {
        // Anything else escaped the handling of a received message.
        Log::Error(e.what());
        ReportLoss(std::string("protocol error: ") + e.what());
    } catch (...) {
        Log::Error("Unknown error in the link's update");
        ReportLoss("protocol error: unknown");
    }
}

bool TCP::Connection::Receive()
{
    auto room = packetData.FreeSpace();
    if (room.empty())
        return false;
    const TcpSocket::Received got = tcpClient.ReceiveOrEnd(room);
    if (got.ended) {
        Close();
        ReportLoss("closed by the server");
        return false;
    }
    if (got.count == 0)
        return false;
    packetData.Commit(got.count);
    auto result = packetData.Cut([this](InPacket& packet) {
        action(&addr, &packet);
        // A handler may close the link (through TCP::Destroy); nothing more is delivered then.
        return tcpClient.IsOpen() && !lost;
    });
    if (result == FrameReader::CutResult::BadMark) {
        Log::Error("Frame without its mark from " + addr.ToString());
        ReportLoss("protocol error: a frame without its mark");
    }
    return got.count == room.size() && tcpClient.IsOpen() && !lost;
}

void TCP::Connection::SendFront()
{
    if (resend.empty())
        return;
    Resend& front = resend.front();
    const auto& buffer = front.packet.GetBuffer();
    size_t length = front.packet.GetLength();
    size_t taken = tcpClient.Send(std::span(buffer).subspan(static_cast<size_t>(front.offset), length - front.offset));
    front.offset += static_cast<int32_t>(taken);
    if (static_cast<size_t>(front.offset) == length)
        resend.pop_front();
}

std::shared_ptr<TCP::Connection> TCP::CreateConnection(const std::string& ip, int32_t port, PacketHandler action)
{
    auto conn = std::make_shared<Connection>(ip, port, std::move(action));
    connections[conn->GetAddr()] = conn;
    return conn;
}

void TCP::Update()
{
    // A handler that called TCP::Update would reenter the walk; the outer walk covers it.
    if (!updating.empty())
        return;
    for (auto& [endpoint, conn] : connections)
        updating.push_back(conn);
    // Each connection's update catches its own errors and reports them as a lost link.
    for (auto& conn : updating)
        conn->Update();
    updating.clear();
}

void TCP::Destroy()
{
    for (auto& [endpoint, conn] : connections)
        conn->Close();
    connections.clear();
}

} // namespace norvash
