// The cost of the inspector and the transcript while they are off, each beside the same work
// with their hook left out (a client built without them):
// - a received gui frame as the controller starts it (the packet over the frame, its key path
//   read), with and without the frame tap's test; and, for scale, with the inspector's log on;
// - a sent gui frame built and handed to the link, straight or through the tapped connection;
// - a frame's input step (a pointer move and a key applied to the input state), with and without
//   the inspector's look for F12.
// Figures are per packet or per frame.
#include "core/FrameTap.h"
#include "core/Inspector.h"
#include "core/InspectorLog.h"
#include "engine/input/Input.h"
#include "net/InPacket.h"
#include "net/OutPacket.h"
#include "net/PacketType.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace norvash;

namespace {

std::vector<uint8_t> GuiFrame()
{
    OutPacket p(PacketType::gui);
    p.writeString("lobby.chat.m12");
    p.GetWriter().WriteInt16(-1);
    p.writeValue(Value("Mira: hello"));
    std::vector<uint8_t> frame(p.GetBuffer().begin(), p.GetBuffer().begin() + p.GetLength());
    frame[2] = static_cast<uint8_t>(frame.size() - 4);
    return frame;
}

const Endpoint kRemote {};

template <bool kTap> void Receive(benchmark::State& state)
{
    const std::vector<uint8_t> frame = GuiFrame();
    for (auto _ : state) {
        InPacket packet(frame);
        if constexpr (kTap)
            if (FrameTap::Observing()) [[unlikely]]
                FrameTap::Arrived(&kRemote, &packet);
        std::string key = packet.readString();
        benchmark::DoNotOptimize(key);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Received_Baseline(benchmark::State& state)
{
    Receive<false>(state);
}
void BM_Received_InspectorClosed(benchmark::State& state)
{
    FrameTap::observers.clear();
    Receive<true>(state);
}
void BM_Received_InspectorLogOn(benchmark::State& state)
{
    InspectorLog::Instance().Start();
    Receive<true>(state);
    InspectorLog::Instance().Reset();
}

class NullLink : public BaseConnection {
public:
    void Send(OutPacket packet) override { benchmark::DoNotOptimize(packet.GetLength()); }
};

void Send(benchmark::State& state, BaseConnection& link)
{
    for (auto _ : state) {
        OutPacket packet(PacketType::gui);
        packet.writeString("lobby.say.text");
        packet.writeValue(Value("hello"));
        link.Send(std::move(packet));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Sent_Baseline(benchmark::State& state)
{
    NullLink link;
    Send(state, link);
}
void BM_Sent_InspectorClosed(benchmark::State& state)
{
    FrameTap::observers.clear();
    std::shared_ptr<BaseConnection> tapped = FrameTap::Wrap(std::make_shared<NullLink>());
    Send(state, *tapped);
}

template <bool kInspector> void FrameInput(benchmark::State& state)
{
    Input::Reset();
    float x = 0;
    for (auto _ : state) {
        Input::BeginFrame();
        Input::InjectPointer(InputEvent::Kind::PointerMove, { x, 100 });
        Input::InjectKey(KeyCode::A, (static_cast<int>(x) & 1) == 0);
        x += 1;
        if constexpr (kInspector)
            Inspector::TakeInput();
        benchmark::DoNotOptimize(Input::GetKeyDown(KeyCode::A));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FrameInput_Baseline(benchmark::State& state)
{
    FrameInput<false>(state);
}
void BM_FrameInput_InspectorClosed(benchmark::State& state)
{
    FrameInput<true>(state);
}

} // namespace

BENCHMARK(BM_Received_Baseline);
BENCHMARK(BM_Received_InspectorClosed);
BENCHMARK(BM_Received_InspectorLogOn);
BENCHMARK(BM_Sent_Baseline);
BENCHMARK(BM_Sent_InspectorClosed);
BENCHMARK(BM_FrameInput_Baseline);
BENCHMARK(BM_FrameInput_InspectorClosed);
BENCHMARK_MAIN();
