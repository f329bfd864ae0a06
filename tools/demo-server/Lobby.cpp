/*
 * Fans chat lines out to the joined sessions and steps the dice round through filling, rolled and
 * next. Time comes in through SetClock and Tick alone; RoundPercent and SecondsLeft answer for the
 * time last given. Members are plain pointers, so a session must leave before it is destroyed.
 */
#include "tools/demo-server/Lobby.h"

#include "tools/demo-server/DemoSession.h"

#include <algorithm>
#include <cmath>

namespace norvash::demo {

void Lobby::Join(DemoSession& session)
{
    if (!Has(session))
        members.push_back(&session);
}

void Lobby::Leave(DemoSession& session)
{
    std::erase(members, &session);
}

bool Lobby::Has(const DemoSession& session) const
{
    return std::find(members.begin(), members.end(), &session) != members.end();
}

void Lobby::Say(std::string text, uint32_t from)
{
    ChatLine line { nextSeq++, std::move(text), from };
    history.push_back(line);
    if (history.size() > historyLines)
        history.pop_front();
    // A member's handler may not join or leave, so the walk is over a stable list.
    OutPacket created = DemoSession::ChatLinePacket(line);
    for (DemoSession* member : members)
        member->ShowChatLine(line, created);
}

void Lobby::SetClock(double t)
{
    now = t;
    roundStart = t;
    nextTick = t + tickSeconds;
}

int32_t Lobby::RoundPercent() const
{
    double f = (now - roundStart) / roundSeconds;
    // Rounds to the nearest percent: 3.14 s into a 10 s round is 31. The clamp holds the bar at
    // 100 during the pause.
    return static_cast<int32_t>(std::clamp(std::floor(f * 100 + 0.5), 0.0, 100.0));
}

int32_t Lobby::SecondsLeft() const
{
    // The tiny subtraction keeps a rounding error just above 7 from being shown as 8.
    return static_cast<int32_t>(std::max(0.0, std::ceil(roundStart + roundSeconds - now - 1e-9)));
}

void Lobby::Tick(double t)
{
    now = t;
    if (now < nextTick)
        return;
    // A server that was busy for a while catches up in one step, not one per missed tick.
    nextTick = now + tickSeconds;
    if (!rolled && now - roundStart >= roundSeconds) {
        Roll();
        rolled = true;
    } else if (rolled && now - roundStart >= roundSeconds + pauseSeconds) {
        // The new round counts from now, so a late tick does not shorten it.
        roundStart = now;
        rolled = false;
        ++round;
    }
    for (DemoSession* member : members)
        member->ShowRound(RoundPercent(), SecondsLeft());
}

void Lobby::Roll()
{
    // Returns before the generator advances, so empty rounds use up no rolls.
    if (members.empty())
        return;
    // Unsigned overflow wraps by definition. The roll uses the upper half because the low bits of
    // such a generator repeat quickly. From the seed 12345 the first upper half is 54236, and
    // 54236 % 6 + 1 shows 3.
    dice = dice * 1103515245u + 12345u;
    int roll = static_cast<int>((dice >> 16) % 6) + 1;
    std::vector<std::string> results;
    for (DemoSession* member : members)
        if (auto result = member->SettleBet(roll); !result.empty())
            results.push_back(std::move(result));
    std::string line = "Round " + std::to_string(round) + ": the die shows " + std::to_string(roll) + ".";
    for (const auto& r : results)
        line += " " + r;
    Say(std::move(line));
}

} // namespace norvash::demo
