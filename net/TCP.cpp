#include "net/TCP.h"

#include "engine/core/Log.h"
#include "net/FrameWriter.h"
#include "net/LinkError.h"

#include <cstdint>
#include <exception>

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
        TcpSocket::Readiness ready = tcpClient.Poll();
        if (ready.readable && ready.available == 0) {
            Close();
            ReportLoss("closed by the server");
            return;
        }
        if (ready.available > 0) {
            const auto deadline = std::chrono::steady_clock::now() + readShare;
            size_t limit = ready.available;
            // A receive that took all it asked for may have left more behind (more may also have
            // arrived since the poll); one that took less found the socket empty.
            for (bool more = true; more;) {
                more = Receive(limit);
                if (lost || !tcpClient.IsOpen())
                    return;
                if (std::chrono::steady_clock::now() >= deadline)
                    break;
                limit = SIZE_MAX;
            }
        }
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

bool TCP::Connection::Receive(size_t limit)
{
    auto room = packetData.FreeSpace();
    if (limit < room.size())
        room = room.first(limit);
    const size_t received = tcpClient.Receive(room);
    packetData.Commit(received);
    auto result = packetData.Cut([this](InPacket& packet) {
        action(&addr, &packet);
        // A handler may close the link (through TCP::Destroy); nothing more is delivered then.
        return tcpClient.IsOpen() && !lost;
    });
    if (result == FrameReader::CutResult::BadMark) {
        Log::Error("Frame without its mark from " + addr.ToString());
        ReportLoss("protocol error: a frame without its mark");
    }
    return received > 0 && received == room.size();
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
