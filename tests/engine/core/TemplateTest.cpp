/*
 * Checks how JSON templates become prototype objects, and how Resources finds and keeps them. The
 * reader builds objects and components from registered kinds and fields and resolves paths to
 * handles and actions; Scene::Instantiate then makes a live copy whose references point into the
 * copy. Bad input raises a TemplateError naming the file and the place inside it. The kinds must
 * be registered before a template is read, which the fixture does for every test.
 */
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TemplateReader.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace norvash {

// Declared outside the unnamed namespace because the EnumNames specialization below needs it and
// must itself stand in the namespace of its primary template.
enum class Shape { Round, Square };
// Maps the words used in JSON to the values. The order matters to the error text, which lists the
// words as "round, square".
template <> struct EnumNames<Shape> {
    static constexpr std::array values { std::pair { std::string_view("round"), Shape::Round },
        std::pair { std::string_view("square"), Shape::Square } };
};

namespace {

// Has a field for each sort of value the tests read: numbers, text, colour, enum, object and
// component references, and an action.
class Widget : public Component {
public:
    int count = 0;
    float weight = 0;
    std::string label;
    Color tint;
    Shape shape = Shape::Round;
    Handle<SceneObject> content;
    Handle<Widget> buddy;
    Action onPress;
    // Not registered as a field; it counts calls of Press, so a test can tell which widget an
    // action reached.
    int pressed = 0;
    void Press() { ++pressed; }
};

// A registered kind with no fields, for templates that need some component other than a Widget.
class Plain : public Component { };

class TemplateTest : public test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ComponentRegistry::Register<Widget>("Widget")
            .Field("count", &Widget::count)
            .Field("weight", &Widget::weight)
            .Field("label", &Widget::label)
            .Field("tint", &Widget::tint)
            .Field("shape", &Widget::shape)
            .Field("content", &Widget::content)
            .Field("buddy", &Widget::buddy)
            .Field("onPress", &Widget::onPress)
            .Method("Press", &Widget::Press);
        ComponentRegistry::Register<Plain>("Plain");
    }

    // Gives the message of a TemplateError, or "no error" when the text is read. An exception of
    // another type is not caught and so fails the test.
    std::string ErrorOf(const std::string& json)
    {
        try {
            TemplateReader::Read(json, "T.json");
        } catch (const TemplateError& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(TemplateTest, BuildsObjectsRectsFieldsAndReferences)
{
    // Paths start from the object that holds the component, so "Inner/Deep" goes down two levels.
    // The same path "Inner" gives an object, a component or a call target, depending on the type
    // of the field.
    auto proto = TemplateReader::Read(R"({
        "name": "Button", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-20, -20]},
        "components": [{"type": "Widget", "count": 3, "weight": 0.5, "label": "Go", "tint": "#f00",
                        "shape": "square", "content": "Inner/Deep", "buddy": "Inner",
                        "onPress": [{"target": "Inner", "method": "Press"}]}],
        "children": [{"name": "Inner", "active": false, "components": [{"type": "Widget"}],
                      "children": [{"name": "Deep"}]}]
    })",
        "Flat/Button.json");
    auto& copy = Scene::Instantiate(*proto);
    auto* w = copy.GetComponent<Widget>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(copy.Name(), "Button");
    EXPECT_EQ(copy.GetRect().sizeDelta, (Vec2 { -20, -20 }));
    EXPECT_EQ(w->count, 3);
    EXPECT_EQ(w->label, "Go");
    // The short form has one hex digit for each channel, f being full strength, and a colour
    // without alpha is opaque.
    EXPECT_EQ(w->tint, (Color { 1, 0, 0, 1 }));
    EXPECT_EQ(w->shape, Shape::Square);
    SceneObject* inner = copy.FindChild("Inner");
    EXPECT_FALSE(inner->ActiveSelf());
    // Found although the target is inactive and is written after the component that names it.
    EXPECT_EQ(w->content.Get(), inner->FindChild("Deep"));
    EXPECT_EQ(w->buddy.Get(), inner->GetComponent<Widget>());
    w->onPress.Invoke();
    EXPECT_EQ(inner->GetComponent<Widget>()->pressed, 1) << "the action is bound to the copy, not the prototype";
}

TEST_F(TemplateTest, ErrorsNameTheFileAndThePlace)
{
    struct Case {
        const char* json;
        const char* error;
    };
    // Places are given as JSON paths with indices from zero, so a nested fault reads
    // /children/0/components/0/content. The "buddy" of "." is the object itself, which does hold a
    // Widget and is therefore accepted.
    const Case cases[] = {
        { R"({"name": )", "T.json: bad JSON at byte" },
        { R"({"components": [{"type": "Nope"}]})", "T.json: /components/0/type: unknown component kind 'Nope'" },
        { R"({"components": [{"type": "Widget", "colour": 1}]})",
            "T.json: /components/0/colour: unknown field of Widget" },
        { R"({"components": [{"type": "Widget", "count": 1.5}]})", "T.json: /components/0/count: expected an integer" },
        { R"({"children": [{"components": [{"type": "Widget", "content": "Missing"}]}]})",
            "T.json: /children/0/components/0/content: no object at 'Missing'" },
        { R"({"components": [{"type": "Widget", "buddy": "."}, {"type": "Plain"}], "children": [{"name": "X"}]})", "" },
        { R"({"children": [{"name": "X"}], "components": [{"type": "Widget", "buddy": "X"}]})",
            "T.json: /components/0/buddy: the object at 'X' has no component of the kind this field needs" },
        { R"({"rect": {"size": [1]}})", "T.json: /rect/size: expected [x, y]" },
        { R"({"components": [{"type": "Widget", "tint": ["a", "b", "c"]}]})",
            "T.json: /components/0/tint: expected a colour string or [r, g, b, a]" },
        { R"({"colour": 1})", "T.json: /colour: unknown key" },
        { R"({"components": [{"type": "Widget", "shape": "oval"}]})",
            "T.json: /components/0/shape: expected one of round, square" },
    };
    for (const auto& c : cases) {
        std::string error = ErrorOf(c.json);
        // An empty expectation means that the template must be read without error. The others are
        // compared as a prefix, since the JSON parser adds its own position and wording after "at
        // byte".
        if (std::string(c.error).empty())
            EXPECT_EQ(error, "no error") << c.json;
        else
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.json << "\n gave: " << error;
    }
    EXPECT_TRUE(Scene::Roots().empty()) << "nothing half-built is left in the scene";
}

TEST_F(TemplateTest, ResourcesFindTemplatesAndNeverLeaveTheirFolder)
{
    test::TempFolder folder("res");
    const std::filesystem::path& root = folder.Path();
    std::filesystem::create_directories(root / "Flat");
    std::ofstream(root / "Flat" / "Box.json") << R"({"name": "Box", "components": [{"type": "Plain"}]})";
    // This file is good JSON but names an unknown kind, so it separates a template that fails to
    // build from one that is not there.
    std::ofstream(root / "Broken.json") << R"({"components": [{"type": "Nope"}]})";
    std::ofstream(root / "Loading.spr") << "sheet";
    Resources::SetRoot(root);

    const SceneObject* box = Resources::LoadTemplate("Flat/Box");
    ASSERT_NE(box, nullptr);
    // The same pointer comes back, so callers share one prototype and should copy it with
    // Instantiate, not change it.
    EXPECT_EQ(Resources::LoadTemplate("Flat/Box"), box) << "read once and kept";
    EXPECT_EQ(Resources::LoadTemplate("Flat/None"), nullptr);
    // This path leads out of the root and straight back to a file that exists, so the null result
    // comes from the refusal to leave the folder and not from a missing file. The absolute path
    // below is refused in the same way.
    EXPECT_EQ(Resources::LoadTemplate("../" + root.filename().string() + "/Flat/Box"), nullptr);
    EXPECT_EQ(Resources::LoadTemplate((root / "Flat/Box").string()), nullptr);
    // A missing template gives null, but one that exists and cannot be built throws, so a caller
    // has to be ready for both.
    EXPECT_THROW(Resources::LoadTemplate("Broken"), TemplateError);
    // The name is given without its ending, and the .spr file is found for it.
    auto bytes = Resources::ReadBytes("Loading");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "sheet");
}

} // namespace
} // namespace norvash
