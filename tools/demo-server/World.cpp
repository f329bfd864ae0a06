/*
 * Tracks where each joined avatar and its pet are, and tells the clients about changes. A position
 * is not stored per step: it is a timed motion evaluated at the time of the last Tick, which all
 * methods share. Join and ShowAgain send full descriptions, while Walk, Stop, PlayEmote and Tick
 * send just the pairs that change. Tick carries on what Walk and PlayEmote start, and NextDue
 * tells the server's loop when that is needed. Sessions are held as plain pointers, so each must
 * leave before it is destroyed.
 */
#include "tools/demo-server/World.h"

#include "tools/demo-server/DemoSession.h"
#include "tools/demo-server/ServerLog.h"
#include "tools/demo-server/ServerPackets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace norvash::demo {

namespace {

// The props of the world, by their animation in props.spr. Those at z 0 stand on the ground;
// the clouds float nearer the camera, so that they slide faster than the ground when the
// camera moves.
struct Prop {
    const char* anim;
    float x, y, z;
};

constexpr Prop props[] = {
    { "tree", -12, 12, 0 },
    { "pine", 13, 17, 0 },
    { "bush", -4, 21, 0 },
    { "rock", 9, 6, 0 },
    { "flowers", -7, 5, 0 },
    { "tree", 21, 31, 0 },
    { "pine", -23, 28, 0 },
    { "bush", 15, -9, 0 },
    { "flowers", 4, -11, 0 },
    { "tree", -11, -15, 0 },
    { "pine", 8, -19, 0 },
    { "rock", -17, -21, 0 },
    { "tree", -2, -27, 0 },
    { "bush", 19, -30, 0 },
    { "cloud", -10, 26, 3 },
    { "cloud", 17, 6, 5 },
    { "cloud", -19, -24, 3 },
};
// A prop's object id is this plus its index in the table, 10 to 26 for the 17 props. SendScene and
// Leave both count this way and must agree.
constexpr uint32_t firstPropId = 10;
// Nearer the camera than anything, never picked and never faded.
constexpr int32_t cloudOrder = 32767;
// Below everything, never picked and never faded.
constexpr int32_t groundOrder = -32768;

std::string F(float v)
{
    return Value(v).ToString();
}

// The number after the colon is the key's place in avatarKeys, so the icon sheet has to keep the
// same order. An unknown key gets the first icon.
std::string AvatarIcon(const std::string& key)
{
    for (size_t i = 0; i < std::size(DemoSession::avatarKeys); ++i)
        if (key == DemoSession::avatarKeys[i])
            return "avatars.spr:" + std::to_string(i);
    return "avatars.spr:0";
}

} // namespace

// Turns a direction into one of eight facings, counted from 0 at +x towards +y. Straight down, (0,
// -1), gives -2 eighths of a turn, which the double modulo brings to 6. Without movement there is
// no direction, so the current facing stays.
int32_t World::FacingOf(float dx, float dy, int32_t current)
{
    if (dx == 0 && dy == 0)
        return current;
    double eighths = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) / (std::numbers::pi / 4);
    int32_t facing = static_cast<int32_t>(std::lround(eighths));
    return ((facing % 8) + 8) % 8;
}

// A lower y is nearer the viewer and gets a higher order, ten steps per world unit: y 12 gives
// 9880, y -15 gives 10150. The clamp keeps everything on the ground strictly between the ground's
// order and the clouds'.
int32_t World::DrawOrder(float y)
{
    long order = 10000 - std::lround(static_cast<double>(y) * 10);
    return static_cast<int32_t>(std::clamp(order, 1L, 32766L));
}

// The first number is half the score held to 0 to 100, the second the score itself: 150 gives "75
// 150", 250 gives "100 250".
std::string World::LifeText(int32_t score)
{
    return std::to_string(std::clamp(score / 2, 0, 100)) + " " + std::to_string(score);
}

// Straight-line interpolation: from x 0 to x 10 in 4 s, the result after 1 s is 2.5. A motion of 0
// seconds means standing at its end point, and testing that first also avoids dividing by zero.
// From the end time on the exact target is returned, free of rounding.
World::Point World::Motion::At(double t) const
{
    if (seconds <= 0 || t >= start + seconds)
        return to;
    float f = static_cast<float>(std::max(0.0, (t - start) / seconds));
    return { from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f };
}

// The pointer leads into the members vector and is void once a member is added or erased.
World::Member* World::Find(const DemoSession& session)
{
    auto it = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.session == &session; });
    return it == members.end() ? nullptr : &*it;
}

const World::Member* World::Find(const DemoSession& session) const
{
    return const_cast<World*>(this)->Find(session);
}

bool World::Has(const DemoSession& session) const
{
    return Find(session) != nullptr;
}

World::Point World::Position(const DemoSession& session) const
{
    const Member* m = Find(session);
    // A session that is not in the world reads as standing at the origin.
    return m ? m->avatar.At(now) : Point {};
}

// "anim" and "angle" go before "view": the sheet may already be cached and arrive at once,
// and an angle sheet then needs both. "x" and "y" place the avatar where it stands now; a
// walk in progress goes on from there with what is left of it.
ValueMap World::AvatarPairs(const Member& m, bool own, bool arriving) const
{
    const DemoSession& s = *m.session;
    Point at = m.avatar.At(now);
    ValueMap pairs {
        { "anim", m.walking ? "Walk" : "Idle" },
        { "angle", m.angle },
        { "x", at.x },
        { "y", at.y },
        { "i", m.order },
    };
    if (m.walking && m.avatar.Running(now)) {
        pairs.Put("mx", m.avatar.to.x);
        pairs.Put("my", m.avatar.to.y);
        pairs.Put("mt", static_cast<float>(m.avatar.start + m.avatar.seconds - now));
    }
    pairs.Put("view", s.Avatar() + ".spr");
    pairs.Put("text", s.Name());
    // Your own name in gold, everyone else's in the text colour.
    pairs.Put("textcolor", own ? "#ffd866" : "#f1f5f9");
    pairs.Put("icon", AvatarIcon(s.Avatar()));
    pairs.Put("life", LifeText(s.Score()));
    if (arriving)
        pairs.Put("sound", "arrive.ogg");
    return pairs;
}

// "overlay" goes before "i" and "view": with an overlay, "i" needs the stored offset.
ValueMap World::PetPairs(const Member& m) const
{
    Point at = m.pet.At(now);
    ValueMap pairs {
        { "anim", m.walking ? m.petAnim : std::string("IdleFront") },
        { "overlay", 1 },
        { "flip", m.petFlip },
        { "x", at.x },
        { "y", at.y },
        { "i", m.petOrder },
    };
    if (m.walking && m.pet.Running(now)) {
        pairs.Put("mx", m.pet.to.x);
        pairs.Put("my", m.pet.to.y);
        pairs.Put("mt", static_cast<float>(m.pet.start + m.pet.seconds - now));
    }
    pairs.Put("view", "pet.spr");
    return pairs;
}

// Sends to every member, the one whose avatar or pet it is included.
void World::SendToAll(uint32_t id, const ValueMap& pairs)
{
    OutPacket p = ServerPackets::SetObject(id, pairs);
    for (Member& m : members)
        m.session->Link().Send(p);
}

void World::SendScene(DemoSession& to)
{
    BaseConnection& link = to.Link();
    link.Send(ServerPackets::SetObject(groundId,
        ValueMap { { "i", groundOrder }, { "tiled", 1 }, { "x", 0.0f }, { "y", 0.0f }, { "view", "ground.spr" } }));
    for (size_t i = 0; i < std::size(props); ++i) {
        const Prop& prop = props[i];
        bool cloud = prop.z != 0;
        ValueMap pairs { { "anim", prop.anim }, { "angle", 0 }, { "x", prop.x }, { "y", prop.y } };
        if (cloud)
            pairs.Put("z", prop.z);
        pairs.Put("i", cloud ? cloudOrder : DrawOrder(prop.y));
        pairs.Put("view", "props.spr");
        link.Send(ServerPackets::SetObject(firstPropId + static_cast<uint32_t>(i), pairs));
    }
    for (const Member& m : members) {
        // A session's own avatar is left to the caller, because it is drawn with the own-name
        // colour.
        if (m.session == &to)
            continue;
        link.Send(ServerPackets::SetObject(AvatarId(m.session->Id()), AvatarPairs(m, false, false)));
        link.Send(ServerPackets::SetObject(PetId(m.session->Id()), PetPairs(m)));
    }
}

void World::Join(DemoSession& session)
{
    if (Has(session))
        return;
    Member m;
    m.session = &session;
    uint32_t id = session.Id();
    // Spreads newcomers over five columns and three rows, so that 15 consecutive ids get different
    // spots: id 7 gives (0, -3.5). The cast to int comes before the subtraction because an
    // unsigned 0 - 2 would wrap to a huge number.
    Point spawn { static_cast<float>(static_cast<int>(id % 5) - 2) * 5.0f, -2.0f - static_cast<float>(id % 3) * 1.5f };
    m.avatar = { spawn, spawn, now, 0 };
    Point petSpawn { spawn.x - 3.5f, spawn.y - 1.0f };
    m.pet = { petSpawn, petSpawn, now, 0 };
    m.order = DrawOrder(spawn.y);
    m.petOrder = DrawOrder(petSpawn.y);
    members.push_back(m);
    // Taken after push_back, which may move the whole vector.
    Member& added = members.back();

    SendScene(session);
    FollowCamera(added, true);
    // The newcomer is already a member, so this loop also gives it its own avatar and pet, after
    // the scene and the camera.
    for (Member& other : members) {
        BaseConnection& link = other.session->Link();
        link.Send(ServerPackets::SetObject(AvatarId(id), AvatarPairs(added, other.session == &session, true)));
        link.Send(ServerPackets::SetObject(PetId(id), PetPairs(added)));
    }
    ServerLog::Info("Enter " + std::to_string(id) + " " + F(spawn.x) + " " + F(spawn.y));
}

// Sends the whole scene to one client again, without the arrival sound and without a word to the
// others.
void World::ShowAgain(DemoSession& session)
{
    const Member* m = Find(session);
    if (!m)
        return;
    SendScene(session);
    session.Link().Send(ServerPackets::SetObject(AvatarId(session.Id()), AvatarPairs(*m, true, false)));
    session.Link().Send(ServerPackets::SetObject(PetId(session.Id()), PetPairs(*m)));
}

void World::Leave(DemoSession& session, bool tellSelf)
{
    Member* m = Find(session);
    if (!m)
        return;
    uint32_t id = session.Id();
    if (tellSelf) {
        BaseConnection& link = session.Link();
        // Runs before the erase, so the leaving session's own avatar and pet are among those
        // removed from its screen.
        for (const Member& other : members) {
            link.Send(ServerPackets::RemoveObject(AvatarId(other.session->Id())));
            link.Send(ServerPackets::RemoveObject(PetId(other.session->Id())));
        }
        for (size_t i = 0; i < std::size(props); ++i)
            link.Send(ServerPackets::RemoveObject(firstPropId + static_cast<uint32_t>(i)));
        link.Send(ServerPackets::RemoveObject(groundId));
    }
    // After this line m no longer points at the leaving member; the rest needs just the id.
    std::erase_if(members, [&](const Member& e) { return e.session == &session; });
    OutPacket avatar = ServerPackets::RemoveObject(AvatarId(id));
    OutPacket pet = ServerPackets::RemoveObject(PetId(id));
    for (Member& other : members) {
        other.session->Link().Send(avatar);
        other.session->Link().Send(pet);
    }
}

void World::FollowCamera(Member& m, bool force)
{
    if (!force && !m.walking)
        return;
    Point at = m.avatar.At(now);
    // The camera looks at a point above the feet, by an amount each session sets for itself.
    m.camera = { at.x, at.y + m.session->CameraLift() };
    m.session->Link().Send(ServerPackets::SetCamera(m.camera.x, m.camera.y));
}

void World::UpdateCamera(DemoSession& session)
{
    if (Member* m = Find(session))
        FollowCamera(*m, true);
}

DemoSession* World::AvatarAt(float x, float y) const
{
    // The figure of an avatar, in world units from its feet: 96 x 128 sprite pixels, of which
    // the body takes the middle.
    constexpr float halfWidth = 2.4f, below = 0.4f, above = 7.4f;
    const Member* best = nullptr;
    float bestY = std::numeric_limits<float>::max();
    // Where figures overlap, the one with the lowest y wins, as it is drawn in front. With avatars
    // at y 0 and y 3, a click at y 4 lies within both and picks the one at 0. Walkers are tested
    // where they are now.
    for (const Member& m : members) {
        Point at = m.avatar.At(now);
        if (std::abs(x - at.x) <= halfWidth && y >= at.y - below && y <= at.y + above && at.y < bestY) {
            best = &m;
            bestY = at.y;
        }
    }
    return best ? best->session : nullptr;
}

void World::Walk(DemoSession& session, float x, float y)
{
    Member* m = Find(session);
    if (!m)
        return;
    x = std::clamp(x, -reach, reach);
    y = std::clamp(y, -reach, reach);
    // A walk given during another starts from the point reached so far, not from the old target.
    Point from = m->avatar.At(now);
    float dx = x - from.x, dy = y - from.y;
    float distance = std::hypot(dx, dy);
    // Too short to be a walk; a walk already under way then goes on unchanged. This also keeps the
    // divisions by distance below away from zero.
    if (distance < 0.1f)
        return;
    // Ends any emote, or Tick would go on turning the walker or set it to "Idle" halfway.
    m->turnsLeft = 0;
    m->emoteUntil = 0;
    float seconds = std::max(distance / walkSpeed, 0.2f);
    m->angle = FacingOf(dx, dy, m->angle);
    m->avatar = { from, { x, y }, now, seconds };
    m->walking = true;
    // Makes the camera due at once, so it starts to follow on the next Tick.
    m->nextCamera = now;

    // The pet trails its owner and arrives with it.
    Point petFrom = m->pet.At(now);
    // The pet stops 3.5 units short of the target on the owner's line, and 0.5 lower so that it is
    // drawn in front on a level walk: from (0, 0) to (10, 0) it ends at (6.5, -0.5).
    Point petTo { x - dx / distance * 3.5f, y - dy / distance * 3.5f - 0.5f };
    m->pet = { petFrom, petTo, now, seconds };
    // A rising y leads away from the viewer, so the pet shows its back.
    m->petAnim = petTo.y > petFrom.y ? "WalkBack" : "WalkFront";
    m->petFlip = petTo.x < petFrom.x ? 1 : 0;

    uint32_t id = session.Id();
    SendToAll(AvatarId(id),
        ValueMap { { "mx", x }, { "my", y }, { "mt", seconds }, { "anim", "Walk" }, { "angle", m->angle } });
    SendToAll(PetId(id),
        ValueMap {
            { "mx", petTo.x }, { "my", petTo.y }, { "mt", seconds }, { "anim", m->petAnim }, { "flip", m->petFlip } });
    ServerLog::Info("Walk " + std::to_string(id) + " " + F(from.x) + " " + F(from.y) + " " + F(x) + " " + F(y) + " "
        + F(seconds) + " " + std::to_string(m->angle));
}

// Freezes avatar and pet where they are at this moment. Their x and y are sent along because the
// clients were last told to walk on to the target. Someone already standing causes no messages.
void World::Stop(Member& m)
{
    if (!m.walking)
        return;
    Point at = m.avatar.At(now), petAt = m.pet.At(now);
    m.avatar = { at, at, now, 0 };
    m.pet = { petAt, petAt, now, 0 };
    m.walking = false;
    uint32_t id = m.session->Id();
    SendToAll(AvatarId(id), ValueMap { { "x", at.x }, { "y", at.y }, { "anim", "Idle" } });
    SendToAll(PetId(id), ValueMap { { "x", petAt.x }, { "y", petAt.y }, { "anim", "IdleFront" } });
}

// Stores the camera position reported for a standing player and returns whether it was taken.
// During a walk it is refused, since Tick steers the camera then.
bool World::OnCamera(DemoSession& session, float x, float y)
{
    Member* m = Find(session);
    if (!m || m->walking)
        return false;
    m->camera = { x, y };
    return true;
}

void World::PlayEmote(DemoSession& session, Emote emote)
{
    Member* m = Find(session);
    if (!m)
        return;
    Stop(*m);
    uint32_t id = session.Id();
    if (emote == Emote::Wave) {
        // Facing 6 is straight down, towards the viewer.
        m->angle = 6;
        // Turns left over from a dance would spin the waving figure and hold back the wave's end.
        m->turnsLeft = 0;
        m->emoteUntil = now + waveSeconds;
        SendToAll(AvatarId(id), ValueMap { { "anim", "Wave" }, { "angle", 6 } });
    } else {
        m->turnsLeft = danceSteps;
        m->nextTurn = now + danceStepSeconds;
        // With n turns of d seconds the turns fall at d, 2d and so on up to nd; the extra step
        // lets the last facing stand for d seconds before the dance ends.
        m->emoteUntil = now + danceStepSeconds * (danceSteps + 1);
        SendToAll(AvatarId(id), ValueMap { { "anim", "Idle" } });
    }
    ServerLog::Info(std::string("Emote ") + std::to_string(id) + (emote == Emote::Wave ? " wave" : " dance"));
}

void World::UpdateLabel(DemoSession& session)
{
    if (Has(session))
        SendToAll(AvatarId(session.Id()), ValueMap { { "life", LifeText(session.Score()) } });
}

// Passes a voice clip to everyone but the speaker and returns how many got it, 0 when the speaker
// is not in the world.
size_t World::RelayMic(const DemoSession& from, std::span<const uint8_t> samples)
{
    if (!Has(from))
        return 0;
    OutPacket clip = ServerPackets::Mic(samples);
    size_t sent = 0;
    for (Member& m : members)
        if (m.session != &from) {
            m.session->Link().Send(clip);
            ++sent;
        }
    return sent;
}

void World::Tick(double t)
{
    // Set before anything else, since every position below is worked out for this time.
    now = t;
    for (Member& m : members) {
        uint32_t id = m.session->Id();
        if (m.walking) {
            bool over = !m.avatar.Running(now);
            // The end of a walk moves the camera even between two camera steps, so that it comes
            // to rest on the final position.
            if (over || now >= m.nextCamera) {
                m.walking = !over;
                FollowCamera(m, true);
                m.nextCamera = now + cameraStep;
            }
            int32_t order = DrawOrder(m.avatar.At(now).y), petOrder = DrawOrder(m.pet.At(now).y);
            // Clients hear of the draw order only when it changes, which takes about a tenth of a
            // unit in y.
            if (order != m.order) {
                m.order = order;
                SendToAll(AvatarId(id), ValueMap { { "i", order } });
            }
            if (petOrder != m.petOrder) {
                m.petOrder = petOrder;
                SendToAll(PetId(id), ValueMap { { "i", petOrder } });
            }
            if (over) {
                // No position is needed here: the walk ended at the target the clients already
                // have.
                SendToAll(AvatarId(id), ValueMap { { "anim", "Idle" } });
                SendToAll(PetId(id), ValueMap { { "anim", "IdleFront" } });
            }
        }
        // At most one turn per Tick, with the next one counted from now, so a late server does not
        // make the dancer jump through several facings.
        if (m.turnsLeft > 0 && now >= m.nextTurn) {
            m.angle = (m.angle + 1) % 8;
            --m.turnsLeft;
            m.nextTurn = now + danceStepSeconds;
            SendToAll(AvatarId(id), ValueMap { { "angle", m.angle } });
        }
        // An emoteUntil of 0 means no emote is playing. Waiting for turnsLeft to reach 0 lets a
        // delayed dance finish its turns first.
        if (m.emoteUntil > 0 && now >= m.emoteUntil && m.turnsLeft == 0) {
            m.emoteUntil = 0;
            SendToAll(AvatarId(id), ValueMap { { "anim", "Idle" } });
        }
    }
}

double World::NextDue() const
{
    // An hour ahead stands for nothing to do; it just has to lie beyond the caller's own timeout.
    double due = now + 3600;
    for (const Member& m : members) {
        // The walk's end counts beside the camera step, so that "Idle" goes out on time instead of
        // at the next step.
        if (m.walking)
            due = std::min({ due, m.nextCamera, m.avatar.start + m.avatar.seconds });
        if (m.turnsLeft > 0)
            due = std::min(due, m.nextTurn);
        if (m.emoteUntil > 0)
            due = std::min(due, m.emoteUntil);
    }
    return due;
}

} // namespace norvash::demo
