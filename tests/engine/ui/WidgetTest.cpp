#include "engine/scene/Resources.h"
#include "engine/ui/Clipboard.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiGeometry.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "tests/engine/ui/UiFixture.h"

#include <filesystem>

namespace norvash {
namespace {

using test::UiFixture;

class WidgetTest : public UiFixture {
protected:
    InputField& Field(const std::string& name, RectF r)
    {
        SceneObject& o = Box(*root, name, r);
        o.AddComponent<UIImage>();
        auto& field = o.AddComponent<InputField>();
        SceneObject& text = o.AddChild("Text");
        text.GetRect().anchorMin = { 0, 0 };
        text.GetRect().anchorMax = { 1, 1 };
        text.GetRect().sizeDelta = { 0, 0 };
        field.textComponent = &text.AddComponent<UIText>();
        field.placeholder = &o.AddChild("Placeholder").AddComponent<UIText>();
        field.placeholder->text = "Name";
        return field;
    }
};

TEST_F(WidgetTest, InputFieldTypingEditingAndPassword)
{
    InputField& name = Field("Name", { 0, 250, 200, 40 });
    InputField& password = Field("Password", { 0, 200, 200, 40 });
    password.SetContentType(InputField::ContentType::Password);
    int changes = 0, ends = 0;
    name.onValueChanged.AddListener([&] { ++changes; });
    name.onEndEdit.AddListener([&] { ++ends; });

    EXPECT_FALSE(InputField::IsAnyFocused());
    Click({ 50, 260 });
    EXPECT_TRUE(name.IsFocused());
    EXPECT_TRUE(InputField::IsAnyFocused());
    EXPECT_TRUE(Input::TextInputActive());
    Type("héllo");
    EXPECT_EQ(name.Text(), "héllo");
    EXPECT_FALSE(name.placeholder->enabled);
    Key(KeyCode::LeftArrow);
    Key(KeyCode::LeftArrow);
    Key(KeyCode::Backspace); // "hél|lo" becomes "hé|lo".
    EXPECT_EQ(name.Text(), "hélo");
    Key(KeyCode::Home);
    Key(KeyCode::Delete);
    Type("H");
    Key(KeyCode::End);
    Type("!\n");
    EXPECT_EQ(name.Text(), "Hélo!");
    Clipboard::SetReader({});
    Clipboard::SetText(" you");
    Frame([] {
        Input::InjectKey(KeyCode::LeftControl, true);
        Input::InjectKey(KeyCode::V, true);
    });
    Frame([] {
        Input::InjectKey(KeyCode::LeftControl, false);
        Input::InjectKey(KeyCode::V, false);
    });
    EXPECT_EQ(name.Text(), "Hélo! you");
    EXPECT_EQ(ends, 0);
    Key(KeyCode::Return);
    EXPECT_FALSE(name.IsFocused());
    EXPECT_FALSE(InputField::IsAnyFocused());
    EXPECT_FALSE(Input::TextInputActive());
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(changes, 6);
    Type("ignored");
    EXPECT_EQ(name.Text(), "Hélo! you");

    // The password field, activated from code, shows one mask per character.
    password.ActivateInputField();
    Type("sécret");
    EXPECT_EQ(password.Text(), "sécret");
    EXPECT_EQ(password.textComponent->text, "******");
    password.SetText("ab");
    EXPECT_EQ(password.textComponent->text, "**");
    // A press elsewhere ends the editing.
    Click({ 390, 10 });
    EXPECT_FALSE(password.IsFocused());
    // A focused field whose object goes inactive no longer counts.
    name.ActivateInputField();
    EXPECT_TRUE(InputField::IsAnyFocused());
    name.Object().SetActive(false);
    EXPECT_FALSE(InputField::IsAnyFocused());

    // Text wider than the field shows the part that fits, around the caret while editing and
    // from the start once editing ends; the text's rectangle stays where it is.
    password.SetContentType(InputField::ContentType::Standard);
    password.SetText("");
    password.ActivateInputField();
    const std::string typed = "0123456789" + std::string(50, 'w') + "end";
    Type(typed);
    const std::string& shown = password.textComponent->text;
    auto width = [](std::string_view text) { return TextRasterizer::Current()->Measure({ text, "sans-serif", 14 }).x; };
    EXPECT_EQ(password.Text(), typed);
    EXPECT_TRUE(shown.ends_with("end")) << shown;
    EXPECT_FALSE(shown.starts_with("0")) << shown;
    EXPECT_LE(width(shown), 200);
    EXPECT_GT(width(shown), 150) << "the field is filled";
    Key(KeyCode::Home);
    EXPECT_TRUE(shown.starts_with("0123")) << shown;
    EXPECT_LE(width(shown), 200);
    Key(KeyCode::End);
    Key(KeyCode::Backspace);
    Key(KeyCode::Backspace);
    EXPECT_TRUE(shown.ends_with("wwe")) << shown;
    EXPECT_GT(width(shown), 150) << "after a deletion the text fills the field again";
    Key(KeyCode::Return);
    EXPECT_TRUE(shown.starts_with("0123")) << shown;
    EXPECT_FLOAT_EQ(password.textComponent->Object().GetRect().anchoredPosition.x, 0);
}

TEST_F(WidgetTest, DropdownRaisesValueChangedInsideTheSetterAndFromClicks)
{
    SceneObject& o = Box(*root, "Choice", { 100, 200, 150, 40 });
    o.AddComponent<UIImage>();
    auto& dropdown = o.AddComponent<Dropdown>();
    dropdown.itemHeight = 30;
    dropdown.captionText = &o.AddChild("Label").AddComponent<UIText>();
    for (const char* t : { "Red", "Green", "Blue" })
        dropdown.AddOption({ t, {} });
    std::vector<int> seen;
    dropdown.onValueChanged.AddListener([&] { seen.push_back(dropdown.Value()); });

    dropdown.SetValue(2);
    EXPECT_EQ(seen, (std::vector<int> { 2 })); // At once, inside the call.
    EXPECT_EQ(dropdown.captionText->text, "Blue");
    dropdown.SetValue(2);
    dropdown.SetValue(7); // Limited to the last option: no change.
    dropdown.SetValueWithoutNotify(0);
    EXPECT_EQ(seen, (std::vector<int> { 2 }));
    EXPECT_EQ(dropdown.captionText->text, "Red");

    Click({ 150, 220 });
    ASSERT_TRUE(dropdown.IsExpanded());
    // The list opens below: items of 30 from y = 200 down; the second is at 140..170.
    Click({ 150, 155 });
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(seen, (std::vector<int> { 2, 1 }));
    EXPECT_EQ(dropdown.captionText->text, "Green");

    // A click beside the open list closes it and changes nothing.
    Click({ 150, 220 });
    ASSERT_TRUE(dropdown.IsExpanded());
    Click({ 20, 20 });
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_EQ(seen, (std::vector<int> { 2, 1 }));
    Frame();
    EXPECT_EQ(root->ChildCount(), 1u); // The list and its cover are gone.

    // Options that do not fit below or above: the list takes the larger side and scrolls,
    // starting at the selected option.
    for (int i = 0; i < 17; ++i)
        dropdown.AddOption({ "More " + std::to_string(i), {} });
    dropdown.SetValue(10);
    Click({ 150, 220 });
    ASSERT_TRUE(dropdown.IsExpanded());
    SceneObject* list = root->FindChild("Dropdown List");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(UiGeometry::CanvasRectOf(*list), (RectF { 100, 0, 150, 200 }));
    Click({ 150, 185 }); // The first visible item is the selected one.
    EXPECT_EQ(dropdown.Value(), 10);
    EXPECT_FALSE(dropdown.IsExpanded());
    // Picture options: the caption image shows the selected option's picture, or hides.
    auto& caption = o.AddChild("Caption").AddComponent<UIImage>();
    dropdown.captionImage = &caption;
    Sprite picture = Sprite::Whole(Texture::FromPixels(1, 1, std::vector<uint8_t>(4, 255)));
    size_t raised = seen.size();
    dropdown.ClearOptions();
    EXPECT_EQ(seen.size(), raised); // Clearing raises nothing.
    dropdown.AddOption({ "", picture });
    dropdown.AddOption({ "Text only", {} });
    EXPECT_TRUE(caption.enabled);
    EXPECT_EQ(caption.sprite, picture);
    dropdown.SetValue(1);
    EXPECT_FALSE(caption.enabled);
}

class ScrollTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        SceneObject& view = Box(*root, "View", { 0, 0, 100, 100 });
        view.AddComponent<UIImage>();
        view.AddComponent<RectMask>();
        scroll = &view.AddComponent<ScrollView>();
        scroll->horizontal = false;
        content = &view.AddChild("Content");
        Rect& r = content->GetRect();
        r.anchorMin = { 0, 1 };
        r.anchorMax = { 1, 1 };
        r.pivot = { 0, 1 };
        r.sizeDelta = { 0, 400 };
        scroll->content = content;
        FrameLoop::RunFrame();
    }
    float Top() const { return content->GetRect().anchoredPosition.y; }
    ScrollView* scroll = nullptr;
    SceneObject* content = nullptr;
};

TEST_F(ScrollTest, NormalizedPositionWheelAndDrag)
{
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 1); // At the top.
    scroll->SetNormalizedPosition({ 0, 0 });
    EXPECT_FLOAT_EQ(Top(), 300);
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 0);
    scroll->SetNormalizedPosition({ 0, 0.5f });
    EXPECT_FLOAT_EQ(Top(), 150);

    Frame([] {
        Input::InjectPointer(InputEvent::Kind::PointerMove, { 50, 250 });
        Input::InjectWheel(1);
    });
    EXPECT_FLOAT_EQ(Top(), 150 - scroll->scrollSensitivity);
    for (int i = 0; i < 20; ++i)
        Frame([] { Input::InjectWheel(1); });
    EXPECT_FLOAT_EQ(Top(), 0); // Never past the top.

    Frame([&] { Pointer(InputEvent::Kind::PointerDown, { 50, 20 }); });
    Frame([&] { Pointer(InputEvent::Kind::PointerMove, { 50, 60 }); });
    Frame([&] { Pointer(InputEvent::Kind::PointerMove, { 50, 100 }); });
    Frame([&] { Pointer(InputEvent::Kind::PointerUp, { 50, 100 }); });
    EXPECT_FLOAT_EQ(Top(), 80);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1 - 80.0f / 300, 1e-5);

    // Scrolled to the end while the list grows in the same frame: still at the end after layout.
    scroll->SetNormalizedPosition({ 0, 0 });
    content->GetRect().sizeDelta.y = 600;
    canvas->RebuildLayout();
    EXPECT_FLOAT_EQ(scroll->NormalizedPosition().y, 0);
    EXPECT_FLOAT_EQ(Top(), 500);
}

} // namespace
} // namespace norvash

namespace norvash {
namespace {

using test::UiFixture;

// Points the resources at root for as long as it lives, however the test ends.
class ResourceRootScope {
public:
    explicit ResourceRootScope(std::filesystem::path root)
        : previous_(Resources::Root())
    {
        Resources::SetRoot(std::move(root));
    }
    ~ResourceRootScope() { Resources::SetRoot(previous_); }
    ResourceRootScope(const ResourceRootScope&) = delete;
    ResourceRootScope& operator=(const ResourceRootScope&) = delete;

private:
    std::filesystem::path previous_;
};

TEST_F(UiFixture, ExampleScreenTemplateBuildsAndLaysOut)
{
    ResourceRootScope sourceResources(std::filesystem::path(NORVASH_SOURCE_DIR) / "resources");
    const SceneObject* proto = Resources::LoadTemplate("examples/UiExample");
    ASSERT_NE(proto, nullptr);
    SceneObject& screen = Scene::Instantiate(*proto, root);
    canvas->RebuildLayout();
    auto* password = screen.FindChild("Password")->GetComponent<InputField>();
    EXPECT_EQ(password->textComponent->text, "******");
    EXPECT_EQ(screen.FindPath("Choice/Label")->GetComponent<UIText>()->text, "Green");
    EXPECT_FLOAT_EQ(screen.FindPath("Bar/Fill")->GetComponent<UIImage>()->fillAmount, 0.65f);
    // The list is taller than its view, which clips it.
    RectF view = UiGeometry::CanvasRectOf(*screen.FindChild("Scroll"));
    RectF content = UiGeometry::CanvasRectOf(*screen.FindPath("Scroll/Content"));
    EXPECT_GT(content.height, view.height);
    EXPECT_FLOAT_EQ(content.y + content.height, view.y + view.height);
}

} // namespace
} // namespace norvash
