/*
 * Plays one login from form to reports: queued messages build the nodes, simulated clicks, typing
 * and key presses fill them in, and everything reported back is compared as a single ordered list.
 * The fixture supplies the message queue, the input and the report log, and the class here adds a
 * lookup for the options of an open drop-down.
 */
#include "engine/scene/Scene.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "tests/gui/GuiFixture.h"

#include <gtest/gtest.h>

namespace norvash {
namespace {

using Report = test::GuiFixture::Report;

class LoginScreenTest : public test::GuiFixture {
protected:
    // Looks through every scene root, so it does not depend on where the open list hangs in the
    // tree. It throws when no item has the index, so the returned reference is never null; the
    // drop-down must be clicked open first.
    SceneObject& OptionItem(int index)
    {
        for (const auto& root : Scene::Roots()) {
            std::vector<DropdownItem*> items;
            root->GetComponentsInChildren(items);
            for (DropdownItem* item : items)
                if (item->index == index)
                    return item->Object();
        }
        throw std::runtime_error("no open option " + std::to_string(index));
    }
};

// The server builds a login menu from gui messages, the user fills it in and signs in, and the
// server reads what the user did, in the order it was done.
TEST_F(LoginScreenTest, UserFillsInTheServersFormAndSignsIn)
{
    Queue("login", Map({ { "type", "Menu" }, { "text", "Sign in" }, { "align", "t" }, { "y", -160.0f } }));
    Queue("login.hello", Map({ { "type", "Text" }, { "text", "Welcome back to Norvash" } }));
    Queue("login.user", Map({ { "type", "Input" }, { "placeholder", "Name" } }));
    Queue("login.pass", Map({ { "type", "Input" }, { "placeholder", "Password" }, { "hide", int32_t { 1 } } }));
    Queue("login.age", Map({ { "type", "Number" }, { "min", "1" }, { "max", "120" }, { "text", "18" } }));
    Queue("login.server",
        Map({ { "type", "Dropdown" }, { "list", Map({ { "eu", "Europe" }, { "us", "America" }, { "as", "Asia" } }) },
            { "sel", "eu" } }));
    Queue("login.ok", Map({ { "type", "Button" }, { "text", "Enter" } }));
    Flush();
    ASSERT_NE(Find("login.ok"), nullptr);
    EXPECT_FALSE(LoggedPrefix("error: "));

    Click(*Find("login.user"));
    Type("bob");
    Key(KeyCode::Return);
    Click(*Find("login.pass"));
    Type("s3cret");
    // Six typed characters show as six asterisks, while the report checked at the end carries the
    // plain text.
    EXPECT_EQ(Find("login.pass")->GetComponentInChildren<InputField>()->DisplayText(), "******");
    Key(KeyCode::Return);
    Click(*Find("login.age")->FindChild("Plus"));
    Click(*Find("login.server"));
    // Options count from 0 in the order of the list, so 2 is the third entry, "as".
    Click(OptionItem(2));
    Click(*Find("login.ok"));

    EXPECT_EQ(Reports(),
        (std::vector<Report> { { "login.user.text", Value("bob") }, { "login.pass.text", Value("s3cret") },
            { "login.age.text", Value("19") }, { "login.server.sel", Value("as") }, { "login.ok.ok", Value() } }));
}

} // namespace
} // namespace norvash
