/*
 * Checks how nodes built from gui messages look and respond, by reading rectangles, colours,
 * sprites and reports instead of drawn pixels. Tests with pictures put textures straight into the
 * loader's cache, send a message and let frames run before they look. An empty cache entry plays a
 * picture still loading, and filling it later plays its arrival. Rectangles are read through
 * RectOf, which lays the canvas out first, so that a measurement reflects the latest message.
 */
#include "assets/Loader.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/TextRasterizer.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiGeometry.h"
#include "gui/ButtonNode.h"
#include "gui/ButtonTint.h"
#include "tests/gui/GuiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace norvash {
namespace {

using Report = test::GuiFixture::Report;

// The Flat/ templates as a player meets them: pictures that arrive late, pictures on panels and
// buttons, pressed buttons, long labels and narrow screens.
class TemplateLookTest : public test::GuiFixture {
protected:
    // Every byte is 255, which makes each pixel opaque white; an 8 by 8 picture takes 8 * 8 * 4 =
    // 256 bytes.
    static std::shared_ptr<Texture> Picture(int w, int h)
    {
        return Texture::FromPixels(w, h, std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 255));
    }
    // A rectangle in canvas units once the canvas has laid itself out, as it does before it draws.
    RectF RectOf(const SceneObject& object)
    {
        Main::instance->canvas->RebuildLayout();
        return UiGeometry::CanvasRectOf(object);
    }
    // The images in a subtree that show a given picture.
    static std::vector<UIImage*> ImagesShowing(const SceneObject& root, const Texture* picture)
    {
        // Matches by texture pointer, not by size or content, so the caller has to keep the very
        // texture it put in the cache. Disabled images are left out even if they still hold the
        // sprite.
        std::vector<UIImage*> images, showing;
        root.GetComponentsInChildren(images);
        for (UIImage* image : images)
            if (image->enabled && image->sprite.texture.get() == picture)
                showing.push_back(image);
        return showing;
    }
    // An image that is disabled or has zero alpha does not settle the answer: the object's text is
    // still looked at. Objects that only arrange others therefore count as drawing nothing.
    static bool Draws(const SceneObject& object)
    {
        if (auto* image = object.GetComponent<UIImage>(); image && image->enabled && image->color.a > 0)
            return true;
        auto* text = object.GetComponent<UIText>();
        return text && text->enabled && !text->text.empty();
    }
    // Edges may touch, and a slack of 0.01 absorbs float rounding in the layout: an inner right
    // edge at 100.005 still fits an outer one at 100.
    static bool Inside(const RectF& inner, const RectF& outer)
    {
        const float e = 0.01f;
        return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e
            && inner.y + inner.height <= outer.y + outer.height + e;
    }
    // Opens a drop-down and clicks its option number index.
    void Choose(const std::string& path, int index)
    {
        // The click has to come before the search, because the items are looked for in the opened
        // list. The search covers all roots, so it does not matter where that list is attached.
        Click(*Find(path));
        SceneObject* item = nullptr;
        for (const auto& root : Scene::Roots()) {
            std::vector<DropdownItem*> items;
            root->GetComponentsInChildren(items);
            for (DropdownItem* i : items)
                if (i->index == index)
                    item = &i->Object();
        }
        // A failed assertion here returns from this helper only, before the null item is used; the
        // calling test carries on.
        ASSERT_NE(item, nullptr) << "option " << index << " of " << path;
        Click(*item);
    }
};

TEST_F(TemplateLookTest, APictureArrivingLateKeepsTheUsersChoice)
{
    Loader::cache["a.png"] = Asset(Picture(8, 8));
    Loader::cache["late.png"] = Asset(); // on its way
    Send("d",
        Map({ { "type", "ImageDropdown" }, { "images", Map({ { "a", "a.png" }, { "b", "late.png" } }) },
            { "sel", "a" } }));
    RunSeconds(0.3);
    auto* dropdown = Find("d")->GetComponent<Dropdown>();
    UIImage* caption = dropdown->captionImage.Get();
    ASSERT_NE(caption, nullptr);

    // Index 1 is "b", the option whose picture is still missing, so the choice differs from the
    // "a" that the server selected.
    Choose("d", 1);
    ASSERT_EQ(dropdown->Value(), 1);
    // Filling the entry stands for the end of the download, and the frames that follow give the
    // drop-down time to pick the picture up.
    Loader::cache["late.png"] = Asset(Picture(16, 8));
    RunSeconds(0.3);
    EXPECT_EQ(dropdown->Value(), 1) << "the picture does not undo the choice";
    EXPECT_EQ(caption->sprite.rect, (RectF { 0, 0, 16, 8 })) << "the caption shows the chosen option's picture";
    // The single report is the user's own choice; the picture's arrival must not add a second one.
    EXPECT_EQ(Reports(), (std::vector<Report> { { "d.sel", Value("b") } }));

    // After fresh options, an arriving picture shows the server's choice again.
    Loader::cache["late2.png"] = Asset();
    // Sets up a disagreement: the server last said "b", then the user picks index 0, "a". The new
    // images message carries no sel of its own, so ending at index 1 shows that the remembered "b"
    // was applied again.
    Send("d.sel", Value("b"));
    Choose("d", 0);
    Send("d.images", Value(Map({ { "a", "a.png" }, { "b", "late2.png" } })));
    Loader::cache["late2.png"] = Asset(Picture(4, 8));
    RunSeconds(0.3);
    EXPECT_EQ(dropdown->Value(), 1) << "the server's last sel, re-applied";
    EXPECT_EQ(caption->sprite.rect, (RectF { 0, 0, 4, 8 }));
}

TEST_F(TemplateLookTest, ButtonsShowPressAndHover)
{
    Send("b", Map({ { "type", "Button" }, { "text", "Go" } }));
    SceneObject& button = *Find("b");
    auto* background = button.GetComponent<UIImage>();
    auto* tint = button.GetComponent<ButtonTint>();
    ASSERT_NE(tint, nullptr);
    const Color normal = background->color;
    // Without these differences the comparisons below would hold even if the tint never changed
    // anything.
    ASSERT_NE(tint->pressedColor, normal);
    ASSERT_NE(tint->hoverColor, normal);

    Press(button);
    EXPECT_EQ(background->color, tint->pressedColor) << "held";
    Release(button);
    EXPECT_EQ(background->color, normal) << "a touch leaves no hover behind";
    EXPECT_EQ(Reports(), (std::vector<Report> { { "b.ok", Value() } })) << "the button still reports";

    // A press that slides off the button is shown released.
    Press(button);
    // The pointer is still down here, so it is leaving the button, not letting go, that has to
    // restore the colour.
    Frame([&] { input.QueuePointer(InputEvent::Kind::PointerMove, { 5, 5 }); });
    EXPECT_EQ(background->color, normal);
    // Ends the press, so that the hover check below starts with nothing held.
    Frame([&] { input.QueuePointer(InputEvent::Kind::PointerUp, { 5, 5 }); });

    // A mouse moving over the button, no button held.
    Vec2 at = CentreOf(button);
    // No PointerDown comes first, so this has to give the hover colour and not the pressed one.
    // The point is 3 to the right of the button's centre.
    Frame([&] { input.QueuePointer(InputEvent::Kind::PointerMove, { at.x + 3, at.y }); });
    EXPECT_EQ(background->color, tint->hoverColor);
    Frame([&] { input.QueuePointer(InputEvent::Kind::PointerMove, { 5, 5 }); });
    EXPECT_EQ(background->color, normal);
}

TEST_F(TemplateLookTest, TheMicButtonShowsItsPress)
{
    Send("Mic", Map({ { "type", "Button" } }));
    SceneObject& mic = *Find("Mic");
    auto* tint = mic.GetComponent<ButtonTint>();
    ASSERT_NE(tint, nullptr);
    Press(mic);
    EXPECT_EQ(mic.GetComponent<UIImage>()->color, tint->pressedColor);
    Release(mic);
    // Asks only that the pressed colour is gone, so either the normal or the hover colour would
    // pass.
    EXPECT_NE(mic.GetComponent<UIImage>()->color, tint->pressedColor);
}

// An audio source on a button marks a voice recording under way: no template may carry one.
TEST_F(TemplateLookTest, NoButtonTemplateCarriesAnAudioSource)
{
    for (const char* type : { "Button", "Number", "Menu" }) {
        const SceneObject* prototype = Resources::LoadTemplate(std::string("Flat/") + type);
        ASSERT_NE(prototype, nullptr) << type;
        // Walks the template itself with an explicit stack: each object taken off has its children
        // put on, so the root and all its descendants are checked, at whatever depth.
        std::vector<const SceneObject*> open { prototype };
        while (!open.empty()) {
            const SceneObject* o = open.back();
            open.pop_back();
            // Fails only when both components sit on the same object; an audio source elsewhere in
            // the template is allowed.
            EXPECT_FALSE(o->GetComponent<ButtonNode>() && o->GetComponent<AudioSource>()) << type << " " << o->Name();
            for (const auto& child : o->Children())
                open.push_back(child.get());
        }
    }
}

// A server's picture shows as it is drawn: the template's colours are for its own background.
TEST_F(TemplateLookTest, ServerPicturesShowUntinted)
{
    // Kept in a variable because ImagesShowing finds the picture by its pointer.
    auto white = Picture(32, 16);
    Loader::cache["white.png"] = Asset(white);
    struct Case {
        const char* type;
        const char* key;
    } cases[] = { { "Panel", "image" }, { "Menu", "image" }, { "Fit", "image" }, { "Progress", "image" },
        { "Progress", "bar" }, { "Button", "image" } };
    // One message shape serves every case, so the value goes to all types. Progress appears twice
    // because it takes a picture under two keys, "image" and "bar".
    for (const auto& c : cases) {
        Send("n", Map({ { "type", c.type }, { c.key, "white.png" }, { "value", int32_t { 50 } } }));
        RunSeconds(0.3);
        std::vector<UIImage*> showing = ImagesShowing(*Find("n"), white.get());
        // Exactly one image must show the picture: none would mean it was lost, two that it was
        // drawn twice. It also makes the showing[0] below valid.
        ASSERT_EQ(showing.size(), 1u) << c.type << " " << c.key;
        EXPECT_EQ(showing[0]->SpriteColor(), Color::White()) << c.type << " " << c.key;
        EXPECT_FALSE(showing[0]->raycastTarget) << c.type << " " << c.key << ": the picture takes no presses";
        SendPath("n");
    }
    // Without a picture, the bar still fills with its colour.
    Send("p", Map({ { "type", "Progress" }, { "value", int32_t { 50 } } }));
    auto* fill = Find("p")->FindChild("Fill")->GetComponent<UIImage>();
    EXPECT_FALSE(fill->sprite);
    EXPECT_EQ(fill->color, Color::ParseHtml("#22c55e"));
}

TEST_F(TemplateLookTest, AButtonShowsItsPictureBesideItsLabel)
{
    auto icon = Picture(64, 64);
    Loader::cache["icon.png"] = Asset(icon);
    Send("b", Map({ { "type", "Button" }, { "text", "Play" }, { "image", "icon.png" } }));
    RunSeconds(0.3);
    SceneObject& button = *Find("b");
    std::vector<UIImage*> showing = ImagesShowing(button, icon.get());
    ASSERT_EQ(showing.size(), 1u);
    // All three rectangles are in canvas units, so they can be compared directly even though the
    // objects sit at different depths.
    RectF own = RectOf(button);
    RectF picture = RectOf(showing[0]->Object());
    RectF label = RectOf(*button.FindChild("Label"));
    EXPECT_TRUE(Inside(picture, own));
    EXPECT_GT(picture.width, 0);
    EXPECT_LE(picture.x + picture.width, label.x + 0.01f) << "beside the label, not under it";
    EXPECT_EQ(button.FindChild("Label")->GetComponent<UIText>()->text, "Play");
}

TEST_F(TemplateLookTest, ImagesKeepTheirPicturesProportions)
{
    Loader::cache["wide.png"] = Asset(Picture(64, 32));
    Send("r",
        Map({ { "type", "Row" }, { "i", Map({ { "type", "Image" }, { "image", "wide.png" } }) },
            { "b", Map({ { "type", "Button" }, { "text", "Go" } }) } }));
    Send("g", Map({ { "type", "Grid" }, { "i", Map({ { "type", "Image" }, { "image", "wide.png" } }) } }));
    RunSeconds(0.3);
    for (const char* path : { "r.i", "g.i" }) {
        SceneObject& object = *Find(path);
        // Measures where the sprite lands inside the node's rectangle, not the rectangle itself,
        // which a row or grid may give another shape. A 64 by 32 picture must come out at a ratio
        // of 2, and the 0.02 leaves room for small rounding.
        RectF drawn = object.GetComponent<UIImage>()->Place(ToPixels(RectOf(object), 1)).pixels;
        ASSERT_GT(drawn.height, 0) << path;
        EXPECT_NEAR(drawn.width / drawn.height, 2.0f, 0.02f) << path;
    }
}

TEST_F(TemplateLookTest, AFitCappedInHeightClipsAndScrollsItsContent)
{
    // Eight lines of text and a button need more than 300 units, so the height works as a cap and
    // part of the content has to lie outside the panel.
    ValueMap fit { { "type", "Fit" }, { "height", int32_t { 300 } } };
    for (int i = 0; i < 8; ++i)
        fit.Put("t" + std::to_string(i), Map({ { "type", "Text" }, { "text", "Line " + std::to_string(i) } }));
    fit.Put("ok", Map({ { "type", "Button" }, { "text", "OK" } }));
    Send("f", fit);
    RunFrames(3);
    SceneObject& node = *Find("f");
    RectF own = RectOf(node);
    EXPECT_NEAR(own.height, 300, 0.01f);
    SceneObject& last = *Find("f.ok");
    RectF below = RectOf(last);
    // Canvas y grows upwards, so a smaller y means that the button's bottom edge lies under the
    // panel's bottom edge.
    ASSERT_LT(below.y, own.y) << "the content is taller than the panel";

    // Nothing of the content can be hit outside the panel, and nothing of it is drawn there.
    Vec2 point { below.x + below.width / 2, below.y + below.height / 2 };
    // The button could stick out by its lower edge alone; the hit test needs its centre outside
    // the panel too.
    ASSERT_LT(point.y, own.y);
    // Climbs from whatever was hit to its root and expects never to meet the panel. If nothing is
    // hit, the loop does not run and the check passes.
    SceneObject* hit = EventSystem::Raycast(point);
    for (SceneObject* o = hit; o; o = o->Parent())
        EXPECT_NE(o, &node) << "hit " << hit->Name() << " below the panel";
    // The search starts at the button's parent and stops short of the panel, so a mask on the
    // panel itself would not count. The mask found must also lie within the panel's rectangle.
    bool clipped = false;
    for (SceneObject* o = last.Parent(); o && o != &node; o = o->Parent())
        clipped |= o->GetComponent<RectMask>() && Inside(RectOf(*o), own);
    EXPECT_TRUE(clipped) << "a mask inside the panel clips the content";

    // A drag upwards brings the last item into view.
    Vec2 from { own.x + own.width / 2, own.y + 40 };
    // Pointer events count y from the top of the screen and canvas rectangles from the bottom,
    // hence the subtraction: with a screen 1000 high, a canvas y of 100 becomes a pointer y of
    // 900.
    float screenHeight = Input::ScreenSize().y;
    Frame([&] {
        input.QueuePointer(InputEvent::Kind::PointerMove, { from.x, screenHeight - from.y });
        input.QueuePointer(InputEvent::Kind::PointerDown, { from.x, screenHeight - from.y });
    });
    // Ten moves of 80, one per frame, carry the pointer 800 up the screen. The release comes at
    // that same point, so it adds no further movement.
    for (int step = 1; step <= 10; ++step)
        Frame([&] {
            input.QueuePointer(InputEvent::Kind::PointerMove, { from.x, screenHeight - from.y - 80 * step });
        });
    Frame([&] { input.QueuePointer(InputEvent::Kind::PointerUp, { from.x, screenHeight - from.y - 800 }); });
    EXPECT_TRUE(Inside(RectOf(last), own)) << "scrolled to the end";
}

TEST_F(TemplateLookTest, ALongButtonLabelFitsItsButton)
{
    Send("b",
        Map({ { "type", "Button" }, { "width", 280.0f },
            { "text", "Begin the long journey across the northern sea" } }));
    SceneObject& label = *Find("b")->FindChild("Label");
    auto* text = label.GetComponent<UIText>();
    // The text has to fit the label's own box, which is first shown to lie within the 280-unit
    // button.
    RectF box = RectOf(label);
    ASSERT_TRUE(Inside(box, RectOf(*Find("b"))));
    float size = text->FontSizeFor(box, 1);
    EXPECT_LT(size, text->fontSize);
    // Measures the text independently at the reduced size, using the label's own font and
    // wrapping; a wrap width of 0 means no wrapping. The wrap width is rounded, so a box of 250.6
    // is measured at 251, and the half unit allowed below covers that difference.
    Vec2 measured = TextRasterizer::Current()->Measure(
        { text->text, text->font, size, text->wrap ? std::round(box.width) : 0, TextJustify::Center });
    EXPECT_LE(measured.x, box.width + 0.5f);
    EXPECT_LE(measured.y, box.height + 0.5f);

    // Guards against a reduced size sticking to the label after its long text has gone.
    Send("b.text", Value("OK"));
    EXPECT_EQ(text->FontSizeFor(RectOf(label), 1), text->fontSize) << "a short label keeps its size";
}

// Every template on the narrowest and the widest screens it is made for, with no size from
// the server: the node lies on the screen, its decoration inside it, and a layout's children
// inside the layout.
TEST_F(TemplateLookTest, EveryTemplateFitsNarrowAndWideScreens)
{
    Loader::cache["pic.png"] = Asset(Picture(96, 96));
    const char* types[] = { "Panel", "Column", "Row", "Grid", "Text", "Button", "Input", "Number", "Menu", "Dropdown",
        "ImageDropdown", "Progress", "Image", "Stack", "List", "Fit" };
    Canvas& canvas = *Main::instance->canvas;
    for (Vec2 screen : { Vec2 { 480, 854 }, Vec2 { 1440, 2560 } }) {
        // The canvas and the input each keep a screen size, and both are set so that layout and
        // pointer positions agree.
        canvas.SetScreenSize(screen);
        Input::SetScreenSize(screen);
        for (const char* type : types) {
            std::string t = type;
            // Compares as strings, because t is a std::string; comparing two char pointers would
            // compare addresses.
            auto among = [&](std::initializer_list<const char*> list) {
                return std::any_of(list.begin(), list.end(), [&](const char* e) { return t == e; });
            };
            // These types are given three child buttons below, which are looked up by path once
            // the layout has settled.
            bool holds = among({ "Panel", "Column", "Row", "Grid", "Menu", "Stack", "List", "Fit" });
            ValueMap map { { "type", type }, { "text", "A label that is rather long for a phone" } };
            if (among({ "Panel", "Button", "Menu", "Progress", "Image", "Fit" }))
                map.Put("image", "pic.png");
            if (t == "Dropdown")
                map.Put("list", Map({ { "a", "A choice with a long name" } }));
            if (t == "ImageDropdown")
                map.Put("images", Map({ { "a", "pic.png" } }));
            if (holds)
                for (const char* child : { "x", "y", "z" })
                    map.Put(child, Map({ { "type", "Button" }, { "text", "Continue" } }));
            Send("n", map);
            RunSeconds(0.3);
            SceneObject& node = *Find("n");
            RectF own = RectOf(node);
            std::string what = std::string(type) + " at " + std::to_string(static_cast<int>(screen.x));
            EXPECT_TRUE(Inside(own, canvas.CanvasRect())) << what << ": " << own.width << " wide";
            // Holds on the 1440-wide screen too: with no width from the server, a node must not
            // grow past 480 units there either.
            EXPECT_LE(own.width, 480) << what << " takes a 480-unit screen";
            // Goes through the template's own parts, comparing each drawn part with its direct
            // parent and not with the whole node.
            std::vector<SceneObject*> open { &node };
            while (!open.empty()) {
                SceneObject* o = open.back();
                open.pop_back();
                for (const auto& c : o->Children()) {
                    // Hidden parts are skipped along with everything beneath them. So are nested
                    // gui nodes, such as the child buttons, which are checked by path after this
                    // walk.
                    if (!c->ActiveSelf() || c->GetComponent<GUINode>())
                        continue;
                    // What a scroll view shows may reach past it, under a mask; what draws
                    // nothing may reach where it likes.
                    if (!o->GetComponent<RectMask>() && Draws(*c)) {
                        EXPECT_TRUE(Inside(RectOf(*c), RectOf(*o))) << what << ": " << c->Name() << " in " << o->Name();
                    }
                    // Added even when the check above was passed over, so that drawn parts inside
                    // a mask or an undrawn container are still compared with their own parents.
                    open.push_back(c.get());
                }
            }
            // Types without children find nothing here and pass. Children of a Panel are not held
            // to its rectangle. For the rest the comparison is with the direct parent, which may
            // be an inner object instead of the node itself.
            for (const char* child : { "x", "y", "z" })
                if (SceneObject* c = Find(std::string("n.") + child))
                    if (t != "Panel") {
                        EXPECT_TRUE(Inside(RectOf(*c), RectOf(*c->Parent()))) << what << ": child " << child;
                    }
            SendPath("n");
        }
    }
}

TEST_F(TemplateLookTest, ColourReachesTheTextOfInputsAndNumbers)
{
    Send("in", Map({ { "type", "Input" }, { "text", "Ann" }, { "color", "#ff0000" } }));
    Send("nu", Map({ { "type", "Number" }, { "text", "12" }, { "color", "#00ff00" } }));
    EXPECT_FALSE(LinkLost());
    // The text field may sit on a part below the node, so the search covers the children. Its
    // colour is read from the text component that it writes to.
    auto* field = Find("in")->GetComponentInChildren<InputField>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->textComponent->color, (Color { 1, 0, 0, 1 }));
    // The text arrived in the same message as the colour, so this shows that applying one does not
    // lose the other.
    EXPECT_EQ(field->Text(), "Ann");
    auto* number = Find("nu")->GetComponentInChildren<InputField>();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->textComponent->color, (Color { 0, 1, 0, 1 }));
    EXPECT_EQ(number->Text(), "12");
}

} // namespace
} // namespace norvash
