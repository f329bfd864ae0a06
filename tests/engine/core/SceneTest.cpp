/*
 * Builds small object trees and checks the order of component hooks, deferred destruction,
 * parenting, copying and scene loading. Recorder components append their tag and the name of the
 * hook to one global event list, which a test clears just before the part it wants to observe and
 * then compares as a whole. Handles to objects and components show when something is really gone,
 * because they turn empty once it has been freed. The last test stands apart from the fixture and
 * counts the layout notes that objects leave behind.
 */
#include "engine/scene/Scene.h"
#include "engine/loop/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldCodec.h"
#include "tests/support/EngineFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

// Shared by all recorders, including those that hooks or scene builders make; SetUp empties it so
// that no test sees the events of an earlier one.
std::vector<std::string> events;

class Recorder : public Component {
public:
    std::string tag;
    // The two handles are registered as fields, which lets the copying tests see whether a
    // reference is turned to the copy or left alone.
    Handle<SceneObject> target;
    Handle<Recorder> peer;
    // AddComponent on an object in the scene calls this before the caller can set the tag, so such
    // an event reads ".awake" with nothing in front.
    void Awake() override { events.push_back(tag + ".awake"); }
    void Update() override { events.push_back(tag + ".update"); }
    void LateUpdate() override { events.push_back(tag + ".late"); }
    void OnDestroy() override { events.push_back(tag + ".destroy"); }
};

class SceneTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        events.clear();
        ComponentRegistry::Register<Recorder>("Recorder")
            .Field("tag", &Recorder::tag)
            .Field("target", &Recorder::target)
            .Field("peer", &Recorder::peer);
    }
};

TEST_F(SceneTest, HooksRunInFrameOrder)
{
    auto& o = Scene::CreateObject("o");
    auto& r = o.AddComponent<Recorder>();
    r.tag = "r";
    struct Routine1 {
        static Routine Body()
        {
            events.push_back("routine");
            co_await NextFrame();
            events.push_back("routine");
        }
    };
    // Drops the ".awake" that AddComponent recorded. The routine starts after this, so its first
    // part, which runs inside StartRoutine, is still seen ahead of the frame's own events.
    events.clear();
    r.StartRoutine(Routine1::Body());
    RunFrames(1);
    // The second "routine" stands between the two hooks: a routine waiting for the next frame
    // resumes after Update and before LateUpdate.
    EXPECT_EQ(events, (std::vector<std::string> { "routine", "r.update", "routine", "r.late" }));
}

TEST_F(SceneTest, InactiveAndDisabledComponentsSkipHooks)
{
    auto& parent = Scene::CreateObject("p");
    auto& child = parent.AddChild("c");
    auto& r = child.AddComponent<Recorder>();
    r.tag = "r";
    // Switching off the parent silences the child's component although the child itself was not
    // touched.
    parent.SetActive(false);
    events.clear();
    RunFrames(1);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(child.ActiveInHierarchy());
    // With the parent active again, the component's own switch is now the one thing that keeps the
    // hooks from running.
    parent.SetActive(true);
    r.enabled = false;
    RunFrames(1);
    EXPECT_TRUE(events.empty());
}

TEST_F(SceneTest, DestructionIsDeferredToTheEndOfTheFrame)
{
    auto& o = Scene::CreateObject("o");
    auto& child = o.AddChild("child");
    auto& r = child.AddComponent<Recorder>();
    r.tag = "r";
    Handle<SceneObject> objectHandle(&o);
    Handle<Recorder> componentHandle(&r);
    // Marks the whole subtree at once, so the child counts as destroyed and Find skips the object,
    // yet the memory stays valid until the frame ends.
    o.Destroy();
    EXPECT_TRUE(objectHandle);
    EXPECT_TRUE(child.IsDestroyed());
    EXPECT_EQ(Scene::Find("o"), nullptr);
    events.clear();
    RunFrames(1);
    // A component marked for destruction still gets the update hooks of its last frame, and its
    // destruction hook comes after them.
    EXPECT_EQ(events, (std::vector<std::string> { "r.update", "r.late", "r.destroy" }));
    EXPECT_FALSE(objectHandle);
    EXPECT_FALSE(componentHandle);
    EXPECT_TRUE(Scene::Roots().empty());
}

TEST_F(SceneTest, SiblingOrderAndParenting)
{
    auto& p = Scene::CreateObject("p");
    p.AddChild("a");
    p.AddChild("b");
    auto& c = p.AddChild("c");
    // The order a, b, c becomes c, a, b: the others move up by one and keep their order among
    // themselves.
    c.SetSiblingIndex(0);
    EXPECT_EQ(p.Child(0)->Name(), "c");
    EXPECT_EQ(p.Child(2)->Name(), "b");

    auto& q = Scene::CreateObject("q");
    q.transform.localPosition = { 10, 0, 0 };
    c.transform.localPosition = { 1, 2, 0 };
    // Keeping the world position rewrites the local one: x is 1 - 10 = -9 under the new parent.
    c.SetParent(&q, Keep::WorldPosition);
    EXPECT_EQ(c.WorldPosition(), (Vec3 { 1, 2, 0 }));
    EXPECT_EQ(c.transform.localPosition, (Vec3 { -9, 2, 0 }));
    auto& b = *p.FindChild("b");
    b.transform.localPosition = { 1, 2, 0 };
    // Keeping the local placement moves the object in the world instead: x becomes 10 + 1 = 11.
    b.SetParent(&q, Keep::LocalPlacement);
    EXPECT_EQ(b.WorldPosition(), (Vec3 { 11, 2, 0 }));
    EXPECT_EQ(q.ChildCount(), 2u);
}

TEST_F(SceneTest, InstantiateRemapsInnerReferencesAndKeepsOuterOnes)
{
    auto& outside = Scene::CreateObject("outside");
    // Owned by the test and never added to the scene, so its components can be given tags and
    // references before any hook runs.
    auto prototype = std::make_unique<SceneObject>("proto");
    auto& inner = prototype->AddChild("inner");
    auto& a = prototype->AddComponent<Recorder>();
    auto& b = inner.AddComponent<Recorder>();
    a.tag = "a";
    b.tag = "b";
    a.target = Handle<SceneObject>(&inner);
    a.peer = Handle<Recorder>(&b);
    b.target = Handle<SceneObject>(&outside);
    EXPECT_TRUE(events.empty()) << "prototypes outside the scene do not wake";

    auto& copy = Scene::Instantiate(*prototype, &outside);
    auto* ca = copy.GetComponent<Recorder>();
    auto* cb = copy.FindChild("inner")->GetComponent<Recorder>();
    ASSERT_TRUE(ca && cb);
    EXPECT_EQ(ca->target.Get(), copy.FindChild("inner"));
    EXPECT_EQ(ca->peer.Get(), cb);
    EXPECT_EQ(cb->target.Get(), &outside);
    // The tags are already there when the copies wake, so fields are copied before Awake is
    // called, and the parent wakes before its child.
    EXPECT_EQ(events, (std::vector<std::string> { "a.awake", "b.awake" }));
    EXPECT_EQ(copy.Parent(), &outside);
}

// Far more objects and components than the copy's table holds without allocating, so that its
// growth is part of the copy: every inner reference must still find its copy, and references
// out of the subtree stay as they were.
TEST_F(SceneTest, InstantiateRemapsEveryReferenceOfALargeSubtree)
{
    auto& outside = Scene::CreateObject("outside");
    auto prototype = std::make_unique<SceneObject>("proto");
    constexpr int kCount = 300;
    std::vector<Recorder*> parts;
    for (int i = 0; i < kCount; ++i)
        parts.push_back(&prototype->AddChild("c" + std::to_string(i)).AddComponent<Recorder>());
    // References are set in a second pass because they also point forward, to children that must
    // exist first. Both wrap round: child 295 targets child 2, and the last peer is part 0. Every
    // tenth target lies outside the subtree.
    for (int i = 0; i < kCount; ++i) {
        parts[i]->target = Handle<SceneObject>(i % 10 == 0 ? &outside : prototype->Child((i + 7) % kCount));
        parts[i]->peer = Handle<Recorder>(parts[(i + 1) % kCount]);
    }

    auto& copy = Scene::Instantiate(*prototype, &outside);
    ASSERT_EQ(copy.ChildCount(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        auto* part = copy.Child(i)->GetComponent<Recorder>();
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->target.Get(), i % 10 == 0 ? &outside : copy.Child((i + 7) % kCount)) << i;
        EXPECT_EQ(part->peer.Get(), copy.Child((i + 1) % kCount)->GetComponent<Recorder>()) << i;
    }
}

TEST_F(SceneTest, CopiesOfALiveObjectLeaveOutWhatIsBeingDestroyed)
{
    auto& live = Scene::CreateObject("live");
    live.AddComponent<Recorder>().tag = "kept";
    // Destruction is deferred, so this component and the child destroyed below are still attached
    // to the object when it is copied.
    live.AddComponent<Recorder>().Destroy();
    live.AddChild("kept child");
    live.AddChild("gone child").Destroy();
    auto& copy = Scene::Instantiate(live);
    // The counts are taken after a full frame, when pending destruction has been carried out.
    RunFrames(1);
    EXPECT_EQ(copy.Components().size(), 1u);
    EXPECT_EQ(copy.ChildCount(), 1u);
    EXPECT_NE(copy.FindChild("kept child"), nullptr);
}

// Makes a top-level object when it is destroyed.
class Spawner : public Component {
public:
    void OnDestroy() override { Scene::CreateObject("made while clearing").AddComponent<Recorder>().tag = "late"; }
};

TEST_F(SceneTest, ClearingSurvivesHooksThatMakeObjects)
{
    Scene::CreateObject("first").AddComponent<Spawner>();
    Scene::CreateObject("second").AddComponent<Recorder>().tag = "second";
    events.clear();
    Scene::Clear();
    EXPECT_TRUE(Scene::Roots().empty());
    // The object made by a hook gets its destruction hook too.
    EXPECT_EQ(events, (std::vector<std::string> { ".awake", "second.destroy", "late.destroy" }));
}

TEST_F(SceneTest, ReloadRunsDestructionHooksAndRebuilds)
{
    // Static because the registered builder captures nothing, and set back to zero below so that a
    // repeated run in one process counts from the start.
    static int builds = 0;
    builds = 0;
    Scene::Register("main", [] {
        ++builds;
        Scene::CreateObject("root").AddComponent<Recorder>().tag = "r";
    });
    Scene::Load("main");
    Handle<SceneObject> first(Scene::Find("root"));
    Scene::Reload();
    // Reload has only been requested here; the old root lives through one more frame, which is why
    // its update events come before the new ".awake".
    events.clear();
    RunFrames(1);
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(first);
    ASSERT_NE(Scene::Find("root"), nullptr);
    // The new component wakes inside AddComponent, before the builder has tagged it.
    EXPECT_EQ(events, (std::vector<std::string> { "r.update", "r.late", "r.destroy", ".awake" }));
}

} // namespace
} // namespace norvash

namespace norvash {
namespace {

// Layout notes are gathered only while a reader (a canvas) takes them: a scene without one,
// making and freeing objects for ever, must not gather them without end.
TEST(LayoutNotes, AreKeptOnlyWhileSomeoneReadsThem)
{
    std::vector<SceneObject::LayoutTouch> notes;
    // Takes whatever earlier tests in the same process may have left, so that the counts below
    // start from nothing.
    SceneObject::TakeLayoutTouches(notes);
    auto churn = [] {
        for (int i = 0; i < 100; ++i) {
            SceneObject object("churn");
            object.GetRect().sizeDelta = { float(i), 1 };
            object.AddChild("child");
        }
        SceneObject kept("kept");
        kept.GetRect().anchoredPosition = { 1, 2 };
        kept.SetActive(false);
        std::vector<SceneObject::LayoutTouch> taken;
        SceneObject::TakeLayoutTouches(taken);
        // The size is read while the kept object is still alive, so it is counted for its two
        // changes and not for being freed.
        return taken.size();
    };
    EXPECT_EQ(churn(), 0u) << "nobody reads the notes";

    SceneObject::AddLayoutReader();
    EXPECT_EQ(churn(), 101u) << "each object once: a hundred freed, one kept";
    SceneObject::RemoveLayoutReader();
    EXPECT_EQ(churn(), 0u) << "the last reader has gone";
}

} // namespace
} // namespace norvash
