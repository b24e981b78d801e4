// The main menu and its items: children in order, captions and handlers, visibility, who frees whom, and the
// notice a main menu gives when it goes.
#include <gtest/gtest.h>

#include "Menus.h"

namespace {

// Hears of the components it asked about going.
class Watcher : public TComponent {
public:
    Watcher() : TComponent(nullptr) {}
    std::vector<TComponent*> removed;

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == opRemove)
            removed.push_back(component);
    }
};

class MainMenus : public ::testing::Test {
protected:
    // "系统" with "安全设置", "-", "退出"; "帮助" with "关于"; all owned by the form stand-in.
    void SetUp() override
    {
        menu = new TMainMenu(&form);
        system = AddItem(menu->Items(), "系统");
        security = AddItem(system, "安全设置");
        AddItem(system, "-");
        quit = AddItem(system, "退出");
        help = AddItem(menu->Items(), "帮助");
    }
    TMenuItem* AddItem(TMenuItem* parent, const QString& caption)
    {
        auto* item = new TMenuItem(&form);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    }

    TComponent form{nullptr};
    TMainMenu* menu = nullptr;
    TMenuItem *system = nullptr, *security = nullptr, *quit = nullptr, *help = nullptr;
};

TEST_F(MainMenus, ItemsKeepTheirOrderAndParent)
{
    ASSERT_EQ(menu->Items()->Count(), 2);
    EXPECT_EQ(menu->Items()->Items(0), system);
    EXPECT_EQ(menu->Items()->Items(1), help);
    EXPECT_EQ(system->Count(), 3);
    EXPECT_EQ(system->Items(1)->Caption(), "-");
    EXPECT_EQ(system->IndexOf(quit), 2);
    EXPECT_EQ(quit->Parent(), system);
    EXPECT_EQ(system->Items(3), nullptr);
    EXPECT_EQ(system->Items(-1), nullptr);
}

TEST_F(MainMenus, AClickFiresTheHandlerWithTheItemAsSender)
{
    std::vector<TObject*> senders;
    quit->OnClick = [&](TObject* sender) { senders.push_back(sender); };
    quit->Click();
    security->Click(); // no handler: nothing happens
    EXPECT_EQ(senders, std::vector<TObject*>{quit});
}

TEST_F(MainMenus, ItemsAreVisibleUntilHidden)
{
    EXPECT_TRUE(help->Visible());
    help->SetVisible(false);
    EXPECT_FALSE(help->Visible());
    EXPECT_EQ(menu->Items()->Count(), 2) << "a hidden item stays a child";
}

TEST_F(MainMenus, AddingAnItemElsewhereTakesItFromItsParent)
{
    help->Add(quit);
    EXPECT_EQ(system->Count(), 2);
    EXPECT_EQ(quit->Parent(), help);
    system->Remove(security);
    EXPECT_EQ(security->Parent(), nullptr);
    EXPECT_EQ(system->Count(), 1);
    delete security;
}

TEST_F(MainMenus, AnItemFreedByItsOwnerLeavesItsParent)
{
    delete security;
    EXPECT_EQ(system->Count(), 2);
    EXPECT_EQ(system->Items(0)->Caption(), "-");
}

TEST_F(MainMenus, AnItemFreesItsChildren)
{
    const int owned = form.ComponentCount();
    delete system;
    EXPECT_EQ(form.ComponentCount(), owned - 4);
    EXPECT_EQ(menu->Items()->Count(), 1);
}

TEST_F(MainMenus, FreeingTheMenuTellsWhoAskedAndFreesTheItems)
{
    Watcher watcher;
    menu->FreeNotification(&watcher);
    const int owned = form.ComponentCount();
    delete menu;
    EXPECT_EQ(watcher.removed, std::vector<TComponent*>{menu});
    EXPECT_EQ(form.ComponentCount(), owned - 1 - 5);
}

TEST_F(MainMenus, TheOwnerFreesItemsAndMenuInAnyOrder)
{
    // The form goes with the fixture: items first or the menu first, each is freed once.
    auto* other = new TMainMenu(&form);
    auto* item = new TMenuItem(&form);
    other->Items()->Add(item);
    form.DestroyComponents();
    EXPECT_EQ(form.ComponentCount(), 0);
}

} // namespace
