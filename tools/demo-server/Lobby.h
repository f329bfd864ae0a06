#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace norvash::demo {

class DemoSession;

// What the players who have logged in share: the chat, and the dice rounds that they bet on.
// A round's bar fills over roundSeconds; the lobby tells every member how far it is each
// tickSeconds. When it is full the lobby rolls a die and lets every member settle their bet,
// shows the full bar for pauseSeconds and starts the next round. Everything runs on the
// server's one thread.
class Lobby {
public:
    struct ChatLine {
        uint32_t seq = 0;
        std::string text;
        // The session id of the player who said it; 0 for the lobby's own lines.
        uint32_t from = 0;
    };

    static constexpr double roundSeconds = 10.0;
    static constexpr double pauseSeconds = 1.0;
    static constexpr double tickSeconds = 0.5;
    // How many chat lines the lobby keeps, and shows a player who joins.
    static constexpr size_t historyLines = 40;

    void Join(DemoSession& session);
    void Leave(DemoSession& session);
    bool Has(const DemoSession& session) const;
    size_t Count() const { return members.size(); }

    // Adds a line to the chat of every member; from is the id of the player who said it.
    void Say(std::string text, uint32_t from = 0);
    const std::deque<ChatLine>& History() const { return history; }

    void SetClock(double now);
    // When Tick next has something to do.
    double NextDue() const { return nextTick; }
    void Tick(double now);
    // 0 to 100: how far the current round is.
    int32_t RoundPercent() const;
    int32_t SecondsLeft() const;
    int32_t RoundNumber() const { return round; }

private:
    void Roll();

    std::vector<DemoSession*> members;
    std::deque<ChatLine> history;
    uint32_t nextSeq = 1;
    double now = 0;
    double roundStart = 0;
    double nextTick = 0;
    int32_t round = 1;
    bool rolled = false;
    // A fixed-seed generator, so that a run of the demo is reproducible.
    uint32_t dice = 12345;
};

} // namespace norvash::demo
