// The setters a node offers a key to, as the tree changes under it: each node keeps its
// subtree's setters by key, so these tests change the tree between messages and check that a
// key still goes to the first active setter in depth-first order, as a search would find it.
#include "engine/ui/UIText.h"
#include "tests/gui/GuiFixture.h"

#include <gtest/gtest.h>

namespace norvash::test {
namespace {

class SetterIndexTest : public GuiFixture {
protected:
    UIText& Label(const std::string& node) const { return *Find(node)->FindPath("Label")->GetComponent<UIText>(); }
};

TEST_F(SetterIndexTest, AKeyGoesToTheFirstActiveSetterAsNodesComeGoAndHide)
{
    // Progress bars carry a text setter on their label; the column carries none. A setter
    // claims "text", which ends the offer; it takes "talign" and lets the offer go on.
    Send("col",
        Map({ { "type", "Column" }, { "a", Map({ { "type", "Progress" } }) },
            { "b", Map({ { "type", "Progress" } }) } }));
    Send("col.text", Value("one"));
    EXPECT_EQ(Label("col.a").text, "one");
    EXPECT_NE(Label("col.b").text, "one");

    // A hidden node's setters are passed over, and found again once it shows.
    Find("col.a")->SetActive(false);
    Send("col.text", Value("two"));
    Send("col.talign", Value("rb"));
    EXPECT_EQ(Label("col.a").text, "one");
    EXPECT_NE(Label("col.a").alignment, TextAnchor::LowerRight);
    EXPECT_EQ(Label("col.b").text, "two");
    EXPECT_EQ(Label("col.b").alignment, TextAnchor::LowerRight);
    Find("col.a")->SetActive(true);
    Send("col.talign", Value("lt"));
    EXPECT_EQ(Label("col.a").alignment, TextAnchor::UpperLeft);
    EXPECT_EQ(Label("col.b").alignment, TextAnchor::UpperLeft);

    // A node created first among its siblings comes first.
    Send("col.c", Map({ { "type", "Progress" } }), 0);
    Send("col.text", Value("three"));
    EXPECT_EQ(Label("col.c").text, "three");
    EXPECT_EQ(Label("col.a").text, "one");

    // A node destroyed in this frame claims nothing more, even before it is gone.
    Queue("col.c", Value());
    Queue("col.text", Value("four"));
    Flush();
    EXPECT_EQ(Label("col.a").text, "four");

    // Setters deep inside a node below are reached through it, from any level above.
    Send("col.d", Map({ { "type", "Column" }, { "e", Map({ { "type", "Progress" } }) } }));
    Find("col.a")->SetActive(false);
    Find("col.b")->FindPath("Label")->SetActive(false);
    Send("text", Value("five"));
    EXPECT_EQ(Label("col.d.e").text, "five");
    EXPECT_EQ(Label("col.b").text, "two");
    EXPECT_FALSE(LoggedPrefix("error: "));
}

} // namespace
} // namespace norvash::test
