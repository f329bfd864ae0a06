#pragma once

#include "net/OutPacket.h"
#include "net/ValueMap.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace norvash::demo {

class DemoSession;

// The one world that every player who has logged in walks in, driven only through setObject
// and setCamera messages: a tiled grass ground, props at different depths and drawing orders,
// and for each player an avatar (an angle sheet: eight facings of "Walk", "Idle" and a
// "Wave") with a label panel of name, icon and life bar, followed by a pet (a front/back sheet
// with a hat drawn over it as its overlay).
//
// World coordinates are the client's world units: 16 sprite pixels each, y up, the ground in
// the plane z = 0. Everything that can be clicked stands at z 0, because the client picks in
// that plane; the clouds float nearer the camera (z 3 and 5) with the drawing order 32767, which
// is never picked and never faded. Drawing orders of standing things grow towards the viewer
// (downwards), so that a player in front of a tree hides its trunk.
//
// The world keeps each avatar's motion on the server's clock, to answer "who stands here?" for
// a click and to follow the walker with the camera; the client animates the same motion from
// "mx", "my" and "mt" on its own clock. Everything runs on the server's one thread.
class World {
public:
    enum class Emote { Wave, Dance };

    static constexpr uint32_t groundId = 1;
    // World units per second.
    static constexpr float walkSpeed = 10.0f;
    // Walk targets are kept within this distance of the origin on each axis.
    static constexpr float reach = 60.0f;
    // How often the camera of a walking player is moved after its avatar.
    static constexpr double cameraStep = 1.0 / 30;
    static constexpr double waveSeconds = 2.0;
    static constexpr double danceStepSeconds = 0.15;
    static constexpr int danceSteps = 16;

    // The facing for a walk in direction (dx, dy): eighths of a turn counter-clockwise from
    // east (0 east, 2 away from the viewer, 4 west, 6 towards the viewer). A direction of no
    // length keeps the current facing.
    static int32_t FacingOf(float dx, float dy, int32_t current);
    // The drawing order of something standing at world y: 10000 at y 0, one more for every
    // tenth of a unit nearer the viewer, kept within 1 to 32766 (sortable and fadeable).
    static int32_t DrawOrder(float y);
    // The life bar's value: the bar filled to half the score (0 to 100), and the score as the
    // one word the label shows.
    static std::string LifeText(int32_t score);
    static uint32_t AvatarId(uint32_t session) { return 1000 + 2 * session; }
    static uint32_t PetId(uint32_t session) { return 1001 + 2 * session; }

    // Shows the world to the player: its camera, the ground, the props and everyone already
    // there, then its own avatar and pet to everyone, with the arrival sound.
    void Join(DemoSession& session);
    // Removes the player's avatar and pet from everyone else's world, and, when tellSelf is
    // set, every object from the player's own (not while its link is going).
    void Leave(DemoSession& session, bool tellSelf);
    bool Has(const DemoSession& session) const;
    size_t Count() const { return members.size(); }

    // The server's clock: ends walks and emotes that are over and moves walkers' cameras.
    void Tick(double now);
    // When Tick next has something to do (a long way off when nothing moves).
    double NextDue() const;

    // The player whose avatar's figure covers the world point, the one nearest the viewer
    // when several do; null when none does.
    DemoSession* AvatarAt(float x, float y) const;
    // Walks the player's avatar (and its pet after it) to the point, for everyone, and logs the
    // walk.
    void Walk(DemoSession& session, float x, float y);
    // A camera report of the player. It is the user's panning, and kept, only while no walk
    // runs; during a walk the world moves the camera itself. Returns whether it was kept.
    bool OnCamera(DemoSession& session, float x, float y);
    void PlayEmote(DemoSession& session, Emote emote);
    // The player's score changed: its life bar, for everyone.
    void UpdateLabel(DemoSession& session);
    // Sends the player its whole world again, every object with all its keys (its sheets are
    // fetched anew after a clearCache).
    void ShowAgain(DemoSession& session);
    // The player's screen changed: re-centres its camera by the session's CameraLift().
    void UpdateCamera(DemoSession& session);
    // Sends a voice clip of the player to every other player; how many got it.
    size_t RelayMic(const DemoSession& from, std::span<const uint8_t> samples);

    // Where the player's avatar stands now, on the server's clock.
    struct Point {
        float x = 0, y = 0;
    };
    Point Position(const DemoSession& session) const;

private:
    struct Motion {
        Point from, to;
        double start = 0, seconds = 0;
        Point At(double now) const;
        bool Running(double now) const { return seconds > 0 && now < start + seconds; }
    };
    struct Member {
        DemoSession* session = nullptr;
        Motion avatar, pet;
        // Ended walks have told the clients to stand.
        bool walking = false;
        int32_t angle = 6;
        int32_t order = 0, petOrder = 0;
        std::string petAnim = "IdleFront";
        int32_t petFlip = 0;
        // Where the client's camera looks: set by the world, or by the user's panning.
        Point camera;
        double nextCamera = 0;
        // An emote in progress: its end, and for a dance the next turn and the turns left.
        double emoteUntil = 0;
        double nextTurn = 0;
        int turnsLeft = 0;
    };

    Member* Find(const DemoSession& session);
    const Member* Find(const DemoSession& session) const;
    ValueMap AvatarPairs(const Member& m, bool own, bool arriving) const;
    ValueMap PetPairs(const Member& m) const;
    void SendToAll(uint32_t id, const ValueMap& pairs);
    void SendScene(DemoSession& to);
    void Stop(Member& m);
    void FollowCamera(Member& m, bool force);

    std::vector<Member> members;
    double now = 0;
};

} // namespace norvash::demo
