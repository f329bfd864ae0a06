#include "tools/demo-server/World.h"
#include "net/PacketType.h"
#include "tests/tools/demo-server/DemoServerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace norvash::demo::test {
namespace {

TEST(WorldRulesTest, FacingDrawOrderAndLifeText)
{
    struct Facing {
        float dx, dy;
        int32_t current, facing;
    };
    const Facing facings[] = {
        { 1, 0, 6, 0 }, { 1, 1, 6, 1 }, { 0, 1, 6, 2 }, { -1, 1, 6, 3 }, { -1, 0, 6, 4 }, { -1, -1, 6, 5 },
        { 0, -1, 0, 6 }, { 1, -1, 6, 7 }, { 1, 0.3f, 6, 0 }, // nearer east than north-east
        { -1, -0.01f, 6, 4 }, // just below west: not a negative facing
        { 3, -0.5f, 6, 0 }, { 0, 0, 3, 3 }, // no direction: the facing stays
    };
    for (const auto& f : facings)
        EXPECT_EQ(World::FacingOf(f.dx, f.dy, f.current), f.facing) << f.dx << " " << f.dy;

    // Nearer the viewer (lower y) draws later; the result stays sortable and fadeable.
    EXPECT_EQ(World::DrawOrder(0), 10000);
    EXPECT_EQ(World::DrawOrder(1.5f), 9985);
    EXPECT_EQ(World::DrawOrder(-2), 10020);
    EXPECT_EQ(World::DrawOrder(1e6f), 1);
    EXPECT_EQ(World::DrawOrder(-1e6f), 32766);

    // "<number> <word>": the client shows only the word, and ends the link without one.
    EXPECT_EQ(World::LifeText(100), "50 100");
    EXPECT_EQ(World::LifeText(250), "100 250");
    EXPECT_EQ(World::LifeText(-20), "0 -20");
}

class WorldTest : public DemoServerFixture {
protected:
    WorldTest() { step = 0.05; }
    static float Float(const Value* v) { return v ? v->As<float>() : NAN; }
};

// The client ends the link on a value of the wrong kind, and an angle sheet that has "anim"
// or "angle" but not both while its sheet is there (a cached sheet arrives at once): every
// message of a join, a walk and the emotes keeps to that.
TEST_F(WorldTest, EveryObjectMessageHasTheKindsItsKeysTake)
{
    auto ann = LoggedIn("Ann");
    auto bob = LoggedIn("Bob", "owl");
    ann->Click(false, 4294967295u, 6.0f, 8.0f);
    Advance(2.0);
    ann->Report("emotes.wave.ok");
    bob->Click(true, World::AvatarId(2), 0.0f, -4.0f); // Bob's own avatar, held
    ASSERT_TRUE(PumpUntil([&] { return bob->LastGui("emotes") != nullptr; }));
    bob->Report("emotes.dance.ok");
    Advance(3.0);

    const std::map<std::string, ValueKind> kinds { { "x", ValueKind::Float }, { "y", ValueKind::Float },
        { "z", ValueKind::Float }, { "mx", ValueKind::Float }, { "my", ValueKind::Float }, { "mt", ValueKind::Float },
        { "i", ValueKind::Int }, { "angle", ValueKind::Int }, { "flip", ValueKind::Int }, { "overlay", ValueKind::Int },
        { "anim", ValueKind::String }, { "view", ValueKind::String }, { "text", ValueKind::String },
        { "icon", ValueKind::String }, { "life", ValueKind::String }, { "sound", ValueKind::String },
        { "textcolor", ValueKind::String }, { "tiled", ValueKind::Int } };
    int objects = 0;
    for (const DemoClient* c : { ann, bob }) {
        std::map<uint32_t, bool> seen;
        for (const auto& m : c->messages) {
            if (m.type != PacketType::setObject || m.pairs.Empty())
                continue;
            ++objects;
            for (const auto& e : m.pairs) {
                auto kind = kinds.find(e.key);
                ASSERT_NE(kind, kinds.end()) << e.key;
                EXPECT_EQ(e.value.Kind(), kind->second) << m.object << " " << e.key;
            }
            if (const Value* life = m.pairs.Find("life")) {
                const std::string& text = life->As<std::string>();
                auto blank = text.find(' ');
                ASSERT_NE(blank, std::string::npos) << text;
                EXPECT_NO_THROW((void)std::stoi(text.substr(0, blank))) << text;
                EXPECT_LT(blank + 1, text.size()) << text;
            }
            // The first message of an object: "anim" and "angle" before its sheet, "overlay"
            // before "i" (which needs it once the overlay exists).
            if (!seen[m.object]) {
                seen[m.object] = true;
                std::vector<std::string> keys;
                for (const auto& e : m.pairs)
                    keys.push_back(e.key);
                auto at = [&](const char* key) { return std::find(keys.begin(), keys.end(), key) - keys.begin(); };
                if (m.pairs.Contains("anim")) {
                    EXPECT_LT(at("anim"), at("view")) << m.object;
                }
                if (m.pairs.Contains("angle")) {
                    EXPECT_LT(at("anim"), at("angle")) << m.object;
                }
                if (m.pairs.Contains("overlay")) {
                    EXPECT_LT(at("overlay"), at("i")) << m.object;
                }
            }
            // Whatever can be clicked stands in the plane of the pick: only the clouds, which
            // are never picked, stand elsewhere.
            if (const Value* z = m.pairs.Find("z")) {
                EXPECT_EQ(m.pairs.Get("i").As<int32_t>(), 32767) << m.object << " at z " << z->As<float>();
            }
        }
    }
    EXPECT_GT(objects, 40);
    EXPECT_EQ(ann->LastPair(World::groundId, "i")->As<int32_t>(), -32768);
}

TEST_F(WorldTest, AClickOnTheGroundWalksThereForEveryoneAndTheCameraFollows)
{
    auto ann = LoggedIn("Ann");
    auto bob = LoggedIn("Bob", "cat");
    const uint32_t annAvatar = World::AvatarId(1);
    // Ann stands at (-5, -3.5); her camera looks a little above her.
    const Value* x = ann->LastPair(annAvatar, "x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->As<float>(), -5.0f);
    const auto* camera = ann->LastCamera();
    ASSERT_NE(camera, nullptr);
    const float lift = camera->y - -3.5f;
    EXPECT_EQ(camera->x, -5.0f);
    // Ann hears Bob arrive; Bob is shown Ann as already there, without the sound.
    EXPECT_EQ(ann->LastPair(World::AvatarId(2), "sound")->As<std::string>(), "arrive.ogg");
    EXPECT_EQ(bob->LastPair(annAvatar, "sound"), nullptr);

    // The selection is sticky: the id of Bob's avatar comes along, but the point is ground.
    ann->Click(false, World::AvatarId(2), 3.0f, 2.5f);
    ASSERT_TRUE(PumpUntil([&] { return bob->LastPair(annAvatar, "mt") != nullptr; }));
    for (const DemoClient* c : { ann, bob }) {
        EXPECT_EQ(Float(c->LastPair(annAvatar, "mx")), 3.0f);
        EXPECT_EQ(Float(c->LastPair(annAvatar, "my")), 2.5f);
        EXPECT_FLOAT_EQ(Float(c->LastPair(annAvatar, "mt")), 1.0f); // 10 units at 10 a second
        EXPECT_EQ(c->LastPair(annAvatar, "angle")->As<int32_t>(), 1); // north-east
        EXPECT_EQ(c->LastPair(annAvatar, "anim")->As<std::string>(), "Walk");
        EXPECT_EQ(c->LastPair(World::PetId(1), "anim")->As<std::string>(), "WalkBack");
    }
    EXPECT_TRUE(Logged("Click 1 0 1004 3 2.5"));
    EXPECT_TRUE(Logged("Walk 1 -5 -3.5 3 2.5 1 1"));
    EXPECT_EQ(ann->Gui("card").size(), 0u);

    // A camera report during the walk is not panning.
    ann->Camera(0.0f, 0.0f);
    Advance(0.5);
    EXPECT_TRUE(Logged("Camera 1 0 0 ignored"));
    const auto* midway = ann->LastCamera();
    EXPECT_GT(midway->x, -5.0f);
    EXPECT_LT(midway->x, 3.0f);
    // Only the walker's camera follows.
    for (const auto& m : bob->messages)
        if (m.type == PacketType::setCamera) {
            EXPECT_NE(m.x, midway->x);
        }

    Advance(1.0);
    EXPECT_EQ(ann->LastPair(annAvatar, "anim")->As<std::string>(), "Idle");
    EXPECT_EQ(bob->LastPair(annAvatar, "anim")->As<std::string>(), "Idle");
    EXPECT_EQ(ann->LastCamera()->x, 3.0f);
    EXPECT_FLOAT_EQ(ann->LastCamera()->y, 2.5f + lift);
    // She walked up the screen, away from the viewer: drawn earlier than where she was.
    EXPECT_EQ(ann->LastPair(annAvatar, "i")->As<int32_t>(), World::DrawOrder(2.5f));
    ann->Camera(12.0f, 3.0f);
    ASSERT_TRUE(PumpUntil([&] { return Logged("Camera 1 12 3"); }));
    EXPECT_FALSE(Logged("Camera 1 12 3 ignored"));
}

TEST_F(WorldTest, AvatarsAreToldFromTheGroundByThePoint)
{
    auto ann = LoggedIn("Ann");
    auto bob = LoggedIn("Bob", "frog");
    // Bob stands at (0, -5): his head, with no id at all (nothing picked yet).
    ann->Click(false, 4294967295u, 0.5f, 0.5f);
    ASSERT_TRUE(PumpUntil([&] { return ann->LastGui("card") != nullptr; }));
    const ValueMap& card = ann->LastGui("card")->value.As<ValueMap>();
    EXPECT_EQ(card.Get("text").As<std::string>(), "Bob");
    EXPECT_EQ(card.Get("face").As<ValueMap>().Get("image").As<std::string>(), "avatars.spr:3");
    EXPECT_EQ(ann->LastPair(World::AvatarId(1), "mx"), nullptr);
    // A ground click closes the card and walks.
    ann->Click(false, World::AvatarId(2), 0.0f, 10.0f);
    ASSERT_TRUE(PumpUntil([&] { return ann->LastPair(World::AvatarId(1), "mx") != nullptr; }));
    EXPECT_FALSE(ann->LastGui("card")->hasValue);

    // A long press on one's own avatar opens the emotes; on the ground it does nothing.
    bob->Click(true, 4294967295u, 20.0f, 20.0f);
    bob->Click(true, World::AvatarId(1), 0.0f, -4.0f);
    ASSERT_TRUE(PumpUntil([&] { return bob->LastGui("emotes") != nullptr; }));
    EXPECT_EQ(bob->LastPair(World::AvatarId(2), "mx"), nullptr);
    bob->Report("emotes.wave.ok");
    ASSERT_TRUE(PumpUntil([&] {
        return ann->LastPair(World::AvatarId(2), "anim") != nullptr
            && ann->LastPair(World::AvatarId(2), "anim")->As<std::string>() == "Wave";
    }));
    EXPECT_EQ(ann->LastPair(World::AvatarId(2), "angle")->As<int32_t>(), 6);
    Advance(World::waveSeconds + 0.1);
    EXPECT_EQ(ann->LastPair(World::AvatarId(2), "anim")->As<std::string>(), "Idle");
}

TEST_F(WorldTest, VoiceGoesToEveryOtherPlayerAndLeavingEmptiesTheWorld)
{
    auto ann = LoggedIn("Ann");
    auto bob = LoggedIn("Bob");
    auto cid = LoggedIn("Cid");
    EXPECT_TRUE(ann->LastGui("lobby")->value.As<ValueMap>().Contains("Mic"));
    std::vector<uint8_t> clip(800);
    for (size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<uint8_t>(i * 7);
    OutPacket mic(PacketType::mic);
    mic.GetWriter().WriteBytes(clip);
    ann->Send(std::move(mic));
    auto clips = [](const DemoClient* c) {
        return std::count_if(
            c->messages.begin(), c->messages.end(), [](const auto& m) { return m.type == PacketType::mic; });
    };
    ASSERT_TRUE(PumpUntil([&] { return clips(bob) == 1 && clips(cid) == 1; }));
    for (const auto& m : bob->messages)
        if (m.type == PacketType::mic) {
            EXPECT_EQ(m.payload, clip);
        }
    EXPECT_EQ(clips(ann), 0);
    EXPECT_TRUE(Logged("Mic 1 800 samples relayed to 2"));

    bob->Report("lobby.leave.ok");
    ASSERT_TRUE(
        PumpUntil([&] { return bob->LastGui("login") != nullptr && bob->Objects(World::groundId).size() == 2; }));
    for (uint32_t id : { World::AvatarId(2), World::PetId(2) }) {
        ASSERT_FALSE(ann->Objects(id).empty());
        EXPECT_TRUE(ann->Objects(id).back()->pairs.Empty()) << id;
    }
    // Bob's client keeps nothing of the world: each object it was shown is removed last.
    std::map<uint32_t, bool> removed;
    for (const auto& m : bob->messages)
        if (m.type == PacketType::setObject)
            removed[m.object] = m.pairs.Empty();
    for (const auto& [id, gone] : removed)
        EXPECT_TRUE(gone) << id;
    EXPECT_GT(removed.size(), 20u);

    // Cid's link goes: the others lose his avatar, and the world keeps running.
    owned.back()->ShutdownWrite();
    ASSERT_TRUE(PumpUntil([&] { return !ann->Objects(World::AvatarId(3)).back()->pairs.Count(); }));
    EXPECT_EQ(server->GetWorld().Count(), 1u);
}

} // namespace
} // namespace norvash::demo::test
