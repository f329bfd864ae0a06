/*
 * Checks each kind of gui node from the server's messages to the drawn widget and back to the
 * reports. A typical test creates a node from a map with a "type", changes it by key, works it
 * with pointer or keys, and compares the reports received. Pictures are put in the loader's cache
 * beforehand, so they need no download but still arrive some frames after the message. The
 * parameterised test at the end covers messages that a kind must refuse by ending the link.
 */
#include "assets/Loader.h"
#include "assets/SpriteData.h"
#include "engine/audio/Microphone.h"
#include "engine/render/Texture.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "gui/ButtonNode.h"
#include "gui/DropdownNode.h"
#include "gui/GUIFitter.h"
#include "gui/ImageSetter.h"
#include "gui/MenuNode.h"
#include "gui/Number.h"
#include "gui/ProgressBar.h"
#include "gui/Stack.h"
#include "tests/gui/GuiFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

using Report = test::GuiFixture::Report;

class GuiKindsTest : public test::GuiFixture {
protected:
    // Runs frames of kStep each until the time is used up. The small margin keeps rounding in the
    // summed steps from adding one more frame, which would matter close to the 1.0 s hold limit.
    void HoldFor(double seconds)
    {
        for (double t = 0; t < seconds - 1e-6; t += kStep)
            Frame();
    }
    // An opaque white picture, four bytes to a pixel. Tests tell pictures apart by their size
    // alone.
    static std::shared_ptr<Texture> Picture(int w, int h)
    {
        return Texture::FromPixels(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
    }
    // The node and the child must both exist: neither lookup is checked for null.
    UIText* TextOf(const std::string& path, const std::string& child)
    {
        return Find(path)->FindPath(child)->GetComponent<UIText>();
    }
};

TEST_F(GuiKindsTest, ButtonTellsClickFromHoldAndLeave)
{
    Send("b", Map({ { "type", "Button" }, { "text", "Go" } }));
    SceneObject& button = *Find("b");
    EXPECT_EQ(TextOf("b", "Label")->text, "Go");

    Press(button);
    // Well short of the 1.0 s that makes a hold, so the release counts as a click.
    HoldFor(0.4);
    Release(button);
    EXPECT_EQ(Reports(), (std::vector<Report> { { "b.ok", Value() } }));

    Press(button);
    // The hold is timed from both sides: 0.9 s must report nothing yet, and 0.2 s more passes the
    // 1.0 s limit while the pointer is still down.
    HoldFor(0.9);
    EXPECT_TRUE(Reports(1).empty()) << "not yet a hold";
    HoldFor(0.2);
    Release(button);
    EXPECT_EQ(Reports(), (std::vector<Report> { { "b.long", Value() } })) << "one hold at 1.0 s, no click after it";

    Press(button);
    // A point near the screen's corner, which must lie outside the button.
    Vec2 off { 10, 10 };
    Frame([&] { input.QueuePointer(InputEvent::Kind::PointerMove, off); });
    Frame([&] { input.QueuePointer(InputEvent::Kind::PointerUp, off); });
    // Waits past the hold limit after the release, so a hold timer left running would show up as a
    // late report.
    HoldFor(1.2);
    EXPECT_TRUE(Reports().empty()) << "a press that leaves the button reports nothing";
}

TEST_F(GuiKindsTest, APressThatBecomesADragOfItsListIsNoHold)
{
    Send("l", Map({ { "type", "List" }, { "b", Map({ { "type", "Button" }, { "text", "Go" } }) } }));
    SceneObject& button = *Find("l.b");
    Vec2 at = CentreOf(button);
    Press(button);
    // The pointer moves 30 pixels while down, enough for the list to take the press over as a
    // drag.
    Frame([&] { input.QueuePointer(InputEvent::Kind::PointerMove, { at.x, at.y + 30 }); });
    Frame([&] { input.QueuePointer(InputEvent::Kind::PointerUp, { at.x, at.y + 30 }); });
    HoldFor(1.2);
    EXPECT_TRUE(Reports().empty()) << "released during a drag: neither a click nor, later, a hold";
}

TEST_F(GuiKindsTest, MicButtonReportsNeitherClickNorHold)
{
    // The type is the ordinary Button. What differs from the button of the first test is the name
    // "Mic" and the missing text.
    Send("Mic", Map({ { "type", "Button" } }));
    Click(*Find("Mic"));
    Press(*Find("Mic"));
    EXPECT_TRUE(Microphone::IsRecording()) << "the press starts a recording";
    // Longer than the 1.0 s after which another button would report a hold.
    HoldFor(1.2);
    Release(*Find("Mic"));
    EXPECT_FALSE(Microphone::IsRecording());
    EXPECT_TRUE(Reports().empty());
}

TEST_F(GuiKindsTest, NumberStepsAndClampsToItsBounds)
{
    Send("n", Map({ { "type", "Number" }, { "text", "many" } }));
    SceneObject& plus = *Find("n")->FindChild("Plus");
    SceneObject& minus = *Find("n")->FindChild("Minus");
    auto* field = Find("n")->FindChild("Field")->GetComponent<InputField>();
    // A short press steps by 1: "many" counts as 0, and 0 + 1 gives "1". The report carries the
    // new text as a string, not as an integer.
    Click(plus);
    EXPECT_EQ(field->Text(), "1") << "text that is not a number counts as 0";
    EXPECT_EQ(Reports(), (std::vector<Report> { { "n.text", Value("1") } }));

    // No bounds have been sent yet, so the 1000 and 0 reached below are the node's own. Holding
    // for a second steps by 1000 instead of 1.
    Send("n.text", Value("5"));
    Press(plus);
    HoldFor(1.0);
    Release(plus);
    EXPECT_EQ(field->Text(), "1000") << "5 + 1000, clamped to max";
    Press(minus);
    HoldFor(1.0);
    Release(minus);
    EXPECT_EQ(field->Text(), "0") << "down to min";

    // Bounds are taken as text or as an integer. With min 10 above max 5, a click on plus from 0
    // gives 1, which the lower bound would lift to 10 and the upper bound brings down to 5.
    Send("n.min", Value("10"));
    Send("n.max", Value(int32_t { 5 }));
    Click(plus);
    EXPECT_EQ(field->Text(), "5");
    Click(minus);
    EXPECT_EQ(field->Text(), "5") << "min above max: always max";

    // Text that is not a number sets the bound to 0, just as it does for the field's own text.
    Send("n.min", Value("ten"));
    EXPECT_EQ(FindNode<Number>("n")->min, 0);
    Send("n.max", Value(int32_t { 2147483647 }));
    // 2147483000 + 1000 is 2147484000, more than a 32-bit integer holds. The sum must not wrap to
    // a negative number before it is clamped.
    Send("n.text", Value("2147483000"));
    Press(plus);
    HoldFor(1.0);
    Release(plus);
    EXPECT_EQ(field->Text(), "2147483647") << "a step past the 32-bit range stops at the bound";
}

TEST_F(GuiKindsTest, InputTakesTextPlaceholderHideAndFocus)
{
    Send("in", Map({ { "type", "Input" }, { "placeholder", "Name" }, { "text", "bob" } }));
    auto* field = Find("in")->GetComponentInChildren<InputField>();
    EXPECT_EQ(field->placeholder->text, "Name");
    EXPECT_EQ(field->Text(), "bob");
    // Hiding comes before the new text, to show that a later text from the server does not lift
    // the mask. Text() still gives the real characters, DisplayText() the stars.
    Send("in.hide", Value());
    Send("in.text", Value(int32_t { 1234 }));
    EXPECT_EQ(field->Text(), "1234");
    EXPECT_EQ(field->DisplayText(), "****") << "still masked";
    Send("in.focus", Value());
    EXPECT_TRUE(field->IsFocused());
    // Typing adds to the end of the server's text, and Return then reports the whole "12345" once,
    // not the single character.
    Type("5");
    Key(KeyCode::Return);
    EXPECT_EQ(Reports(), (std::vector<Report> { { "in.text", Value("12345") } }));
    EXPECT_TRUE(Logged("ChangeGUI in.text <hidden>")) << "a password reaches the server but not the log";
    EXPECT_FALSE(LoggedPrefix("ChangeGUI in.text 12345"));
}

TEST_F(GuiKindsTest, TextAndColourOnLabels)
{
    Send("t", Map({ { "type", "Text" }, { "text", 1.5f }, { "color", "#ff0000" } }));
    auto* label = Find("t")->GetComponent<UIText>();
    EXPECT_EQ(label->text, "1.5");
    EXPECT_EQ(label->color, (Color { 1, 0, 0, 1 }));
    // A colour that cannot be read leaves the label red and does not end the link.
    Send("t.color", Value("not a colour"));
    EXPECT_EQ(label->color, (Color { 1, 0, 0, 1 }));
    // In the short form each digit is doubled: 0, f, 0, 8 become 00, ff, 00, 88, so alpha is 136 /
    // 255.
    Send("t.color", Value("#0f08"));
    EXPECT_EQ(label->color, (Color { 0, 1, 0, 0x88 / 255.0f }));
}

TEST_F(GuiKindsTest, DropdownSpeaksOfOptionsByKey)
{
    // Options keep the order of the map, so the keys a, b and c stand at indexes 0, 1 and 2.
    Send(
        "d", Map({ { "type", "Dropdown" }, { "list", Map({ { "a", "Alpha" }, { "b", "Beta" }, { "c", "Gamma" } }) } }));
    auto* dropdown = Find("d")->GetComponent<Dropdown>();
    ASSERT_EQ(dropdown->options.size(), 3u);
    EXPECT_EQ(dropdown->options[2].text, "Gamma");

    Send("d.sel", Value("b"));
    EXPECT_EQ(dropdown->Value(), 1);
    // Keys are compared with their case, so "B" does not find "b".
    Send("d.sel", Value("B"));
    Send("d.sel", Value("zz"));
    EXPECT_EQ(dropdown->Value(), 1) << "keys that are not there leave the selection";
    Send("d.sel", Value());
    EXPECT_EQ(dropdown->Value(), 0) << "no value: the first";
    EXPECT_TRUE(Logged("Dropdown sel a Alpha"));
    EXPECT_TRUE(Reports().empty()) << "the server's own selections are not reported";

    Click(*Find("d"));
    ASSERT_TRUE(dropdown->IsExpanded());
    // The items of the open list are searched for under every scene root, not just under the
    // dropdown's own object.
    SceneObject* third = nullptr;
    for (const auto& root : Scene::Roots()) {
        std::vector<DropdownItem*> items;
        root->GetComponentsInChildren(items);
        for (DropdownItem* item : items)
            if (item->index == 2)
                third = &item->Object();
    }
    ASSERT_NE(third, nullptr);
    Click(*third);
    EXPECT_EQ(dropdown->Value(), 2);
    // The user's choice goes out as the key "c", neither as index 2 nor as the label "Gamma".
    EXPECT_EQ(Reports(), (std::vector<Report> { { "d.sel", Value("c") } }));
}

TEST_F(GuiKindsTest, ImageDropdownCaptionFollowsThePictureOfTheSelection)
{
    // The two pictures differ in width, so a rect shows which of them an option holds.
    Loader::cache["a.png"] = Asset(Picture(8, 8));
    Loader::cache["b.png"] = Asset(Picture(16, 8));
    // Both messages are handled in one frame, so b is selected while its picture is still on its
    // way. The caption must then change again when the picture lands, without a new selection.
    Queue("d", Map({ { "type", "ImageDropdown" }, { "images", Map({ { "a", "a.png" }, { "b", "b.png" } }) } }));
    Queue("d.sel", Value("b"));
    Flush();
    auto* dropdown = Find("d")->GetComponent<Dropdown>();
    auto* caption = dropdown->captionImage.Get();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(dropdown->options[1].image.rect, (RectF { 0, 0, 2, 2 })) << "the placeholder until the picture arrives";
    RunSeconds(0.3);
    EXPECT_EQ(dropdown->options[1].image.rect, (RectF { 0, 0, 16, 8 }));
    EXPECT_EQ(caption->sprite, dropdown->options[1].image);
    EXPECT_TRUE(LoggedPrefix("DROPDOWN LOADED "));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(GuiKindsTest, PicturesOfReplacedOptionsDoNotLandOnTheNewOnes)
{
    // Option x is replaced while its picture is still loading. The new option sits at the same
    // index and has no picture of its own, so any rect but the 2 x 2 placeholder would have come
    // from x.
    Loader::cache["a.png"] = Asset(Picture(8, 8));
    Queue("d", Map({ { "type", "ImageDropdown" }, { "images", Map({ { "x", "a.png" } }) } }));
    Queue("d.images", Value(Map({ { "y", "" } }))); // an option without a picture
    Flush();
    RunSeconds(0.3);
    auto* dropdown = Find("d")->GetComponent<Dropdown>();
    ASSERT_EQ(dropdown->options.size(), 1u);
    EXPECT_EQ(dropdown->options[0].image.rect, (RectF { 0, 0, 2, 2 })) << "still the placeholder";
}

TEST_F(GuiKindsTest, ProgressFillsByPercentWithinBounds)
{
    Send("p", Map({ { "type", "Progress" }, { "text", "HP" } }));
    ASSERT_NE(Find("p"), nullptr);
    auto* fill = Find("p")->FindChild("Fill")->GetComponent<UIImage>();
    // The amount is the value over 100, kept within 0 and 1: 50 gives 0.5, 150 gives 1 and -10
    // gives 0. Values are integers here, as a float ends the link.
    std::pair<int32_t, float> cases[] = { { 50, 0.5f }, { 150, 1 }, { -10, 0 }, { 100, 1 }, { 0, 0 } };
    for (auto [value, amount] : cases) {
        Send("p.value", Value(value));
        EXPECT_FLOAT_EQ(fill->fillAmount, amount) << value;
    }
    EXPECT_EQ(fill->type, UIImage::Type::Filled);
    EXPECT_EQ(TextOf("p", "Label")->text, "HP");

    Loader::cache["bar.png"] = Asset(Picture(10, 2));
    Send("p.bar", Value("bar.png"));
    RunSeconds(0.2);
    EXPECT_EQ(fill->sprite.rect, (RectF { 0, 0, 10, 2 }));
}

// The key "back" works both ways: from the server it shows the button, and from the client it
// reports the click.
TEST_F(GuiKindsTest, MenuShowsBackAndReportsBackAndClose)
{
    Send("m", Map({ { "type", "Menu" }, { "text", "Settings" } }));
    SceneObject* back = Find("m")->FindPath("Header/Back");
    EXPECT_FALSE(back->ActiveSelf());
    EXPECT_EQ(TextOf("m", "Header/Title")->text, "Settings");
    Send("m.back", Value());
    EXPECT_TRUE(back->ActiveSelf());
    Click(*back);
    Click(*Find("m")->FindPath("Header/Close"));
    EXPECT_EQ(Reports(), (std::vector<Report> { { "m.back", Value() }, { "m.close", Value() } }));
    EXPECT_TRUE(back->ActiveSelf()) << "it stays shown";
}

TEST_F(GuiKindsTest, TalignIsExactAndReachesEveryTextSetter)
{
    Send("m", Map({ { "type", "Menu" }, { "bar", Map({ { "type", "Progress" } }) } }));
    UIText* title = TextOf("m", "Header/Title");
    UIText* barLabel = TextOf("m.bar", "Label");
    // One message to the menu must reach its own title and also the label of the progress bar
    // nested inside it.
    Send("m.talign", Value("lt"));
    EXPECT_EQ(title->alignment, TextAnchor::UpperLeft);
    EXPECT_EQ(barLabel->alignment, TextAnchor::UpperLeft);
    // Unlike align and calign, talign takes case into account. An unknown code does not keep the
    // old alignment but sets the centre.
    Send("m.talign", Value("LT"));
    EXPECT_EQ(title->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(barLabel->alignment, TextAnchor::MiddleCenter);
    EXPECT_FALSE(LoggedPrefix("error: "));
}

TEST_F(GuiKindsTest, ImageSetterSizesThePictureByTheSpriteScale)
{
    Loader::cache["w.png"] = Asset(Picture(64, 32));
    // The picture is 64 x 32 pixels. Scale 16 shows it at that size, 8 doubles it and 64 halves it
    // to 32 x 16, so the size does not simply shrink in proportion to the scale. With setHeight
    // off the rect is 256 x 256, whatever the picture's proportions.
    struct Case {
        float scale;
        bool setHeight;
        Vec2 size;
    } cases[]
        = { { 16, true, { 64, 32 } }, { 8, true, { 128, 64 } }, { 64, true, { 32, 16 } }, { 16, false, { 256, 256 } } };
    // The scale is shared by the whole process, so it is put back at the end. The checks between
    // are EXPECTs, which carry on after a failure and so still reach that line.
    float saved = SpriteData::scale;
    int n = 0;
    for (const Case& c : cases) {
        SpriteData::scale = c.scale;
        std::string name = "i" + std::to_string(n++);
        Send(name, Map({ { "type", "Image" } }));
        // Set before the image is sent, because it decides how the arriving picture sizes the
        // rect.
        Find(name)->GetComponent<ImageSetter>()->setHeight = c.setHeight;
        Send(name + ".image", Value("w.png"));
        RunSeconds(0.2);
        EXPECT_EQ(Find(name)->GetRect().sizeDelta, c.size) << c.scale << " " << c.setHeight;
        EXPECT_TRUE(Find(name)->GetComponent<UIImage>()->enabled);
    }
    // In a column that sets the width, the height follows the picture's proportions.
    Send("col", Map({ { "type", "Column" }, { "pic", Map({ { "type", "Image" }, { "image", "w.png" } }) } }));
    Main::instance->canvas->RebuildLayout();
    RunSeconds(0.2);
    EXPECT_FLOAT_EQ(Find("col.pic")->GetRect().sizeDelta.y, Find("col.pic")->GetRect().sizeDelta.x / 2);
    SpriteData::scale = saved;
}

TEST_F(GuiKindsTest, FitterFollowsItsSourceUpToTheServersMaximum)
{
    Send("f", Map({ { "type", "Fit" } }));
    SceneObject& content = *Find("f")->FindPath("Viewport/Content");
    // Sets the content's height directly, in place of children that would fill it.
    content.GetRect().sizeDelta.y = 200;
    RunFrames(1);
    EXPECT_FLOAT_EQ(Find("f")->GetRect().sizeDelta.y, 264) << "200 + expandHeight";
    // The key "height" sets a maximum here, not the height itself: 500 + 64 is 564, which is cut
    // to 300.
    Send("f.height", Value(int32_t { 300 }));
    content.GetRect().sizeDelta.y = 500;
    RunFrames(1);
    EXPECT_FLOAT_EQ(Find("f")->GetRect().sizeDelta.y, 300);
    EXPECT_FLOAT_EQ(Find("f")->GetComponent<GUIFitter>()->maxHeight, 300);
}

TEST_F(GuiKindsTest, StackTakesItsChildsSizeUntilTheServerSetsOne)
{
    Send("s", Map({ { "type", "Stack" } }));
    SceneObject& child = *Find("s")->Child(0);
    child.GetRect().sizeDelta = { 100, 40 };
    RunFrames(1);
    EXPECT_EQ(Find("s")->GetRect().sizeDelta, Vec2(100, 40));
    // Only the width is set, so the height still comes from the child's 40. The child is now sized
    // by the stack in turn and widens from 100 to 200.
    Send("s.width", Value(200.0f));
    RunFrames(2);
    EXPECT_EQ(Find("s")->GetRect().sizeDelta, Vec2(200, 40));
    EXPECT_FLOAT_EQ(child.GetRect().sizeDelta.x, 200);
    EXPECT_EQ(child.GetRect().pivot, Vec2(0.5f, 0.5f));
}

TEST_F(GuiKindsTest, ListScrollsToItsEndOnlyWhenItGrows)
{
    Send("l", Map({ { "type", "List" } }));
    for (const char* item : { "a", "b", "c" })
        Send(std::string("l.") + item, Map({ { "type", "Panel" }, { "height", 300.0f } }));
    auto* view = Find("l")->GetComponent<ScrollView>();
    // The layout is rebuilt after the frame, so the position read next belongs to the current
    // content and not to the one before it.
    auto settle = [&] {
        RunFrames(1);
        Main::instance->canvas->RebuildLayout();
    };
    settle();
    // Position 1 is the top and 0 the end. Starting at the top makes a jump to the end visible.
    view->SetNormalizedPosition({ 0, 1 });
    settle();
    ASSERT_FLOAT_EQ(view->NormalizedPosition().y, 1);
    Send("l.d", Map({ { "type", "Panel" }, { "height", 300.0f } }));
    settle();
    EXPECT_FLOAT_EQ(view->NormalizedPosition().y, 0) << "grew from 3 to 4: to the end";
    view->SetNormalizedPosition({ 0, 1 });
    settle();
    // A path alone destroys the node, taking the list from 4 children to 3. It settles twice, so
    // that the checks also cover a frame after the one that removed the child.
    SendPath("l.a");
    settle();
    settle();
    EXPECT_FLOAT_EQ(view->NormalizedPosition().y, 1) << "shrank: stays where it was";
}

// The parameters are the node's type, the key and the value. A null value means the message is
// sent as a path alone.
class GuiKindErrorTest : public test::GuiFixture,
                         public ::testing::WithParamInterface<std::tuple<const char*, const char*, Value>> { };

TEST_P(GuiKindErrorTest, EndsTheLink)
{
    auto [type, key, value] = GetParam();
    Send("n", Map({ { "type", type } }));
    ASSERT_NE(Find("n"), nullptr);
    if (value.IsNull())
        SendPath(std::string("n.") + key);
    else
        Send(std::string("n.") + key, value);
    EXPECT_TRUE(LinkLost()) << type << " " << key;
}

// Each row is a key its kind knows, with a value missing or of the wrong kind. The exception is
// "sel" on a Dropdown that was never sent a list: with a list, an unknown key merely leaves the
// selection as it was.
INSTANTIATE_TEST_SUITE_P(Gui, GuiKindErrorTest,
    ::testing::Values(std::make_tuple("Text", "text", Value()), std::make_tuple("Text", "color", Value()),
        std::make_tuple("Input", "placeholder", Value()), std::make_tuple("Number", "min", Value()),
        std::make_tuple("Dropdown", "sel", Value("a")), std::make_tuple("Dropdown", "list", Value("a")),
        std::make_tuple("Dropdown", "images", Value(int32_t { 1 })), std::make_tuple("Progress", "value", Value(50.0f)),
        std::make_tuple("Progress", "bar", Value(int32_t { 1 })), std::make_tuple("Fit", "height", Value(300.0f)),
        std::make_tuple("Image", "image", Value(1.0f)), std::make_tuple("Menu", "text", Value())));

} // namespace
} // namespace norvash
