// The menu bar: entries made from a main menu, their layout, opening, switching and closing menus with the window
// system's own mouse events, and a window on TFormBase2 with the bar and open menus rendered against the skin.
#include "MenuTestScreens.h"

#include <gtest/gtest.h>

#include "KvControlsTest.h"

#include "FrmBase2.h"

namespace {

int TextWidthIn(const TControl* control, const QString& text)
{
    TBitmap scratch(1, 1);
    scratch.Canvas().Font = control->Font();
    return scratch.Canvas().TextWidth(text);
}

TPoint Center(const TRect& r) { return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }

// A TFormBase2 at (100, 80) with a menu bar at the top of its client area over a main menu:
//   "系统": "安全设置", "-", "退出"
//   "隐藏" (hidden)
//   "插入": "背景图片" > ("插入背景图片", "清空背景"), "附件" (hidden)
//   "帮助": "关于"
class MenuBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = Create<TFormBase2>(nullptr);
        form->SetBounds(100, 80, 500, 300);
        mainMenu = new TMainMenu(form);
        TMenuItem* system = Add(mainMenu->Items(), "系统");
        Add(system, "安全设置");
        Add(system, "-");
        Add(system, "退出");
        Add(mainMenu->Items(), "隐藏")->SetVisible(false);
        TMenuItem* insert = Add(mainMenu->Items(), "插入");
        TMenuItem* background = Add(insert, "背景图片");
        Add(background, "插入背景图片");
        Add(background, "清空背景");
        Add(insert, "附件")->SetVisible(false);
        Add(Add(mainMenu->Items(), "帮助"), "关于");
        bar = new TKvMenuBar(form);
        bar->SetParent(form->KvFormClient1);
        bar->SetMainMenu(mainMenu);
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form, kvtest::WaitLimitMs()));
        // The window system drops a move to where the mouse already is: start each case from elsewhere.
        kvtest::MouseMove(form->KvFormClient1, TPoint(300, 200));
        kvtest::MouseMove(form->KvFormClient1, TPoint(301, 201));
        kvtest::Pump(10);
    }
    void TearDown() override
    {
        delete form;
        kvtest::Pump(10);
    }

    TMenuItem* Add(TMenuItem* parent, const QString& caption)
    {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        item->OnClick = [this](TObject* sender) {
            clicks.push_back(sender);
            clicked.push_back(static_cast<TKvMenuItem*>(sender)->Caption());
        };
        parent->Add(item);
        return item;
    }
    TKvMenu* MenuOf(int entry) const { return bar->Entry(entry).Menu; }
    TPoint EntryCenter(int entry) const { return Center(bar->Entry(entry).ItemRect); }

    TFormBase2* form = nullptr;
    TMainMenu* mainMenu = nullptr;
    TKvMenuBar* bar = nullptr;
    std::vector<TObject*> clicks;
    std::vector<QString> clicked;
};

TEST_F(MenuBar, IsATwentyPixelStripAtTheTopThatLetsItsParentShowThrough)
{
    EXPECT_EQ(bar->Align(), alTop);
    EXPECT_EQ(bar->BoundsRect(), Bounds(0, 0, form->KvFormClient1->ClientWidth(), 20));
    EXPECT_FALSE(bar->ControlStyle() & csOpaque);
    EXPECT_EQ(bar->Color(), clYellow);
    EXPECT_EQ(bar->MainMenu(), mainMenu);
}

TEST_F(MenuBar, HasOneEntryPerVisibleTopLevelItem)
{
    ASSERT_EQ(bar->EntryCount(), 3);
    EXPECT_EQ(MenuOf(0)->Items()->Caption(), "系统");
    EXPECT_EQ(MenuOf(1)->Items()->Caption(), "插入");
    EXPECT_EQ(MenuOf(2)->Items()->Caption(), "帮助");
    EXPECT_EQ(MenuOf(0)->Owner(), bar);
    EXPECT_EQ(bar->HotIndex(), -1);
    EXPECT_FALSE(bar->MenuOpen());
}

TEST_F(MenuBar, EntriesAreLaidOutFromX5WithTheirCaptionsWidth)
{
    int x = 5;
    for (int i = 0; i < bar->EntryCount(); ++i) {
        const int w = TextWidthIn(bar, MenuOf(i)->Items()->Caption());
        EXPECT_EQ(bar->Entry(i).ItemRect, Rect(x, 0, x + w + 10, 20)) << i;
        x += w + 12;
    }
}

TEST_F(MenuBar, AFontChangeLaysTheEntriesOutAgain)
{
    TFont big = bar->Font();
    big.Height = -20;
    bar->SetFont(big);
    const int w = TextWidthIn(bar, "系统");
    EXPECT_EQ(bar->Entry(0).ItemRect, Rect(5, 0, 5 + w + 10, 20));
    EXPECT_EQ(bar->Entry(1).ItemRect.Left, 5 + w + 12);
}

TEST_F(MenuBar, TheMenusCopyCaptionsAndHandlersOfEverySubItemAndShowThemAll)
{
    TKvMenuItem* insert = MenuOf(1)->Items();
    ASSERT_EQ(insert->GetCount(), 2);
    EXPECT_EQ(insert->GetItem(0)->Caption(), "背景图片");
    EXPECT_EQ(insert->GetItem(1)->Caption(), "附件");
    EXPECT_TRUE(insert->GetItem(1)->Visible()) << "visibility is not copied";
    TKvMenuItem* background = insert->GetItem(0);
    ASSERT_EQ(background->GetCount(), 2);
    EXPECT_EQ(background->GetItem(1)->Caption(), "清空背景");
    background->GetItem(1)->Click();
    EXPECT_EQ(clicks, std::vector<TObject*>{background->GetItem(1)});
    EXPECT_EQ(MenuOf(0)->Items()->GetItem(1)->Caption(), "-");
}

TEST_F(MenuBar, FreeingTheMainMenuClearsItButKeepsTheEntries)
{
    delete mainMenu;
    EXPECT_EQ(bar->MainMenu(), nullptr);
    EXPECT_EQ(bar->EntryCount(), 3);
    kvtest::MouseClick(bar, EntryCenter(0));
    EXPECT_TRUE(bar->MenuOpen());
}

TEST_F(MenuBar, SettingNoMainMenuKeepsTheEntries)
{
    bar->SetMainMenu(nullptr);
    EXPECT_EQ(bar->MainMenu(), nullptr);
    EXPECT_EQ(bar->EntryCount(), 3);
    bar->SetMainMenu(mainMenu);
    EXPECT_EQ(bar->EntryCount(), 3);
}

TEST_F(MenuBar, HoveringMakesAnEntryHotAndLeavingClearsIt)
{
    kvtest::MouseMove(bar, EntryCenter(1));
    EXPECT_EQ(bar->HotIndex(), 1);
    kvtest::MouseMove(bar, TPoint(bar->Width() - 10, 10));
    EXPECT_EQ(bar->HotIndex(), -1);
    kvtest::MouseMove(bar, EntryCenter(0));
    EXPECT_EQ(bar->HotIndex(), 0);
    kvtest::MouseMove(form->KvFormClient1, TPoint(200, 150));
    EXPECT_EQ(bar->HotIndex(), -1);
}

TEST_F(MenuBar, APressOnAnEntryDropsItsMenuBelowIt)
{
    kvtest::MouseClick(bar, EntryCenter(1));
    EXPECT_TRUE(bar->MenuOpen());
    EXPECT_EQ(bar->HotIndex(), 1);
    TKvMenuPopWindow* root = MenuOf(1)->RootWindow();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->Visible());
    const TRect entry = bar->Entry(1).ItemRect;
    EXPECT_EQ(root->BoundsRect().TopLeft(), bar->ClientToScreen(TPoint(entry.Left, entry.Bottom - 2)));
    EXPECT_EQ(root->Parent(), form);
}

TEST_F(MenuBar, MovingOverAnotherEntryWhileOpenSwitchesMenus)
{
    kvtest::MouseClick(bar, EntryCenter(0));
    QPointer<TKvMenuPopWindow> first = MenuOf(0)->RootWindow();
    kvtest::MouseMove(bar, EntryCenter(2));
    EXPECT_TRUE(bar->MenuOpen());
    EXPECT_EQ(bar->HotIndex(), 2);
    EXPECT_TRUE(!first || first->Closed());
    EXPECT_EQ(MenuOf(0)->RootWindow(), nullptr);
    ASSERT_NE(MenuOf(2)->RootWindow(), nullptr);
    EXPECT_TRUE(MenuOf(2)->RootWindow()->Visible());
    kvtest::MouseMove(bar, EntryCenter(1));
    EXPECT_TRUE(bar->MenuOpen());
    EXPECT_EQ(MenuOf(2)->RootWindow(), nullptr);
    EXPECT_NE(MenuOf(1)->RootWindow(), nullptr);
    // Off the entries the open menu stays, and so does the hot entry.
    kvtest::MouseMove(bar, TPoint(bar->Width() - 10, 10));
    EXPECT_EQ(bar->HotIndex(), 1);
    EXPECT_NE(MenuOf(1)->RootWindow(), nullptr);
}

TEST_F(MenuBar, APressOnTheBarWhileItsMenuIsOpenClosesItForGood)
{
    for (int entry : {0, 1}) {
        kvtest::MouseClick(bar, EntryCenter(0));
        ASSERT_TRUE(bar->MenuOpen());
        kvtest::MouseClick(bar, EntryCenter(entry));
        EXPECT_FALSE(bar->MenuOpen()) << entry;
        EXPECT_EQ(MenuOf(0)->RootWindow(), nullptr) << entry;
        EXPECT_EQ(MenuOf(1)->RootWindow(), nullptr) << entry;
        EXPECT_EQ(bar->HotIndex(), entry) << "the entry under the mouse stays hot";
        kvtest::Pump(10);
    }
    // The next press opens again.
    kvtest::MouseClick(bar, EntryCenter(2));
    EXPECT_TRUE(bar->MenuOpen());
    EXPECT_NE(MenuOf(2)->RootWindow(), nullptr);
}

// Esc closes the open menu, with its submenu, as the platform's menus do; one press on an entry opens again.
TEST_F(MenuBar, EscClosesTheOpenMenuAndOnePressOpensAgain)
{
    kvtest::MouseClick(bar, EntryCenter(1));
    TKvMenuItem* background = MenuOf(1)->Items()->GetItem(0);
    kvtest::MouseMove(background->OwnerWindow, Center(background->ItemRect));
    ASSERT_TRUE(kvtest::WaitFor([&] { return background->SubWindow != nullptr; }));
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(MenuOf(1)->RootWindow(), nullptr);
    EXPECT_EQ(background->SubWindow, nullptr);
    EXPECT_FALSE(bar->MenuOpen());
    kvtest::MouseClick(bar, EntryCenter(0));
    EXPECT_TRUE(bar->MenuOpen());
    EXPECT_NE(MenuOf(0)->RootWindow(), nullptr);
}

TEST_F(MenuBar, APressElsewhereClosesTheMenuAndTheBar)
{
    kvtest::MouseClick(bar, EntryCenter(0));
    kvtest::MouseClick(form->KvFormClient1, TPoint(200, 150));
    EXPECT_FALSE(bar->MenuOpen());
    EXPECT_EQ(bar->HotIndex(), -1);
    EXPECT_EQ(MenuOf(0)->RootWindow(), nullptr);
    kvtest::MouseMove(bar, EntryCenter(1));
    EXPECT_EQ(MenuOf(1)->RootWindow(), nullptr) << "the bar is idle again";
}

TEST_F(MenuBar, AClickOnAnItemRunsTheMainMenusHandlerAndTheBarCloses)
{
    kvtest::MouseClick(bar, EntryCenter(1));
    TKvMenuItem* background = MenuOf(1)->Items()->GetItem(0);
    kvtest::MouseMove(background->OwnerWindow, Center(background->ItemRect));
    ASSERT_TRUE(kvtest::WaitFor([&] { return background->SubWindow != nullptr; }));
    TKvMenuItem* clear = background->GetItem(1);
    kvtest::MouseMove(background->SubWindow, Center(clear->ItemRect));
    kvtest::MouseClick(background->SubWindow, Center(clear->ItemRect));
    EXPECT_EQ(clicked, std::vector<QString>{"清空背景"});
    EXPECT_FALSE(bar->MenuOpen());
    EXPECT_EQ(bar->HotIndex(), -1);
}

TEST_F(MenuBar, LeavingTheBarKeepsTheHotEntryWhileItsMenuIsOpen)
{
    kvtest::MouseClick(bar, EntryCenter(0));
    TKvMenuPopWindow* root = MenuOf(0)->RootWindow();
    kvtest::MouseMove(root, TPoint(20, 10));
    EXPECT_EQ(bar->HotIndex(), 0);
    EXPECT_TRUE(bar->MenuOpen());
}

// ---- rendered

TColor Px(const QImage& shot, const TPoint& p) { return ColorFromRgb(shot.pixel(p.x(), p.y())); }

// The form with its pop-ups laid over it where they are on the screen.
QImage Composite(TFormBase2* form, const std::vector<TKvMenuPopWindow*>& windows, const QString& name)
{
    QImage shot = kvtest::RenderToPng(form, name + "-form");
    QPainter painter(&shot);
    for (size_t level = 0; level < windows.size(); ++level) {
        TKvMenuPopWindow* window = windows[level];
        const QImage part = kvtest::RenderToPng(window, name + "-level" + QString::number(level));
        const TPoint at = window->BoundsRect().TopLeft() - form->BoundsRect().TopLeft();
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (window->WindowRgn().contains(QPoint(x, y)))
                    shot.setPixel(at.x() + x, at.y() + y, part.pixel(x, y));
    }
    painter.end();
    shot.save(QString::fromStdString(kvtest::BinaryDir()) + "/test-output/" + name + ".png", "PNG");
    return shot;
}

TEST_F(MenuBar, RendersAHotEntryAndAMenuWithItsSubmenuFromTheSkin)
{
    // A context menu with a submenu open, then the mouse on the bar's second entry.
    auto* context = new TKvMenu(form);
    TKvMenuItem* first = context->Items()->Add();
    first->SetCaption("删除");
    context->Items()->Add()->SetCaption("-");
    TKvMenuItem* more = context->Items()->Add();
    more->SetCaption("导出");
    more->Add()->SetCaption("导出到excel");
    more->Add()->SetCaption("从excel导入");
    context->Popup(form->ClientToScreen(TPoint(200, 90)));
    TKvMenuPopWindow* root = context->RootWindow();
    kvtest::MouseMove(root, Center(more->ItemRect));
    ASSERT_TRUE(kvtest::WaitFor([&] { return more->SubWindow != nullptr; }));
    TKvMenuPopWindow* sub = more->SubWindow;
    kvtest::MouseMove(sub, Center(more->GetItem(1)->ItemRect));
    kvtest::MouseMove(bar, EntryCenter(1));
    ASSERT_EQ(bar->HotIndex(), 1);
    ASSERT_TRUE(sub->Visible());
    kvtest::Pump(30);
    const QImage shot = Composite(form, {root, sub}, "menubar-hot");

    const TPoint barAt = bar->ClientToScreen(TPoint(0, 0)) - form->BoundsRect().TopLeft();
    const TRect entry = bar->Entry(1).ItemRect.Offset(barAt.x(), barAt.y());
    EXPECT_EQ(Px(shot, TPoint(entry.Left, entry.Top)), 13003057);
    EXPECT_EQ(Px(shot, TPoint(entry.Right - 1, entry.Bottom - 3)), 13003057);
    EXPECT_EQ(Px(shot, TPoint(entry.Left + 1, entry.Top + 1)), 15717318);
    EXPECT_EQ(Px(shot, TPoint(entry.Right - 2, entry.Bottom - 4)), 15717318);
    // Below the entry the bar's bottom line from the skin's separator rows.
    const TKvControlSkinManager* menuSkin = SkinManagers->FindSkinManager("Menu");
    EXPECT_EQ(Px(shot, TPoint(entry.Left, entry.Bottom - 2)), menuSkin->GetPixel(6, 38));
    EXPECT_EQ(Px(shot, TPoint(entry.Left, entry.Bottom - 1)), menuSkin->GetPixel(6, 39));
    EXPECT_EQ(Px(shot, TPoint(barAt.x() + 2, barAt.y() + 18)), menuSkin->GetPixel(2, 38));
    // A plain entry lets the client area show through: the same colour as the bar's empty end on that row.
    const TRect plain = bar->Entry(0).ItemRect.Offset(barAt.x(), barAt.y());
    const TPoint barEnd(barAt.x() + bar->Width() - 10, plain.Top + 1);
    EXPECT_EQ(Px(shot, TPoint(plain.Left + 1, plain.Top + 1)), Px(shot, barEnd));
    // The menus: the highlight of the hot items, the separator, the frame.
    const TPoint rootAt = root->BoundsRect().TopLeft() - form->BoundsRect().TopLeft();
    const TPoint subAt = sub->BoundsRect().TopLeft() - form->BoundsRect().TopLeft();
    const TRect hot = more->ItemRect.Offset(rootAt.x(), rootAt.y());
    EXPECT_EQ(Px(shot, TPoint(hot.Right - 3, hot.Top)), menuSkin->GetPixel(49, 18));
    EXPECT_EQ(Px(shot, TPoint(hot.Left + 2, hot.Top + 19)), menuSkin->GetPixel(0, 37));
    const TRect subHot = more->GetItem(1)->ItemRect.Offset(subAt.x(), subAt.y());
    EXPECT_EQ(Px(shot, TPoint(subHot.Right - 9, subHot.Top + 1)), menuSkin->GetPixel(10, 19));
    const TRect sep = context->Items()->GetItem(1)->ItemRect.Offset(rootAt.x(), rootAt.y());
    EXPECT_EQ(Px(shot, TPoint(sep.Left + 31, sep.Top + 1)), menuSkin->GetPixel(0, 38));
    EXPECT_EQ(Px(shot, TPoint(sep.Right - 5, sep.Top + 2)), menuSkin->GetPixel(6, 39));
    EXPECT_EQ(Px(shot, TPoint(rootAt.x() + 4, rootAt.y())), menuSkin->GetPixel(4, 0));
    EXPECT_EQ(Px(shot, TPoint(subAt.x() + 1, subAt.y() + 20)), menuSkin->GetPixel(1, 7));
}

TEST_F(MenuBar, RendersTheOpenEntryWithItsFrameOnly)
{
    kvtest::MouseClick(bar, EntryCenter(0));
    TKvMenuPopWindow* root = MenuOf(0)->RootWindow();
    kvtest::MouseMove(root, Center(MenuOf(0)->Items()->GetItem(0)->ItemRect));
    kvtest::Pump(30);
    const QImage shot = Composite(form, {root}, "menubar-open");
    const TPoint barAt = bar->ClientToScreen(TPoint(0, 0)) - form->BoundsRect().TopLeft();
    const TRect entry = bar->Entry(0).ItemRect.Offset(barAt.x(), barAt.y());
    EXPECT_EQ(Px(shot, TPoint(entry.Left, entry.Top + 5)), 11571022);
    EXPECT_EQ(Px(shot, TPoint(entry.Right - 1, entry.Top + 5)), 11571022);
    EXPECT_NE(Px(shot, TPoint(entry.Left + 1, entry.Top + 1)), 15717318);
}

TEST_F(MenuBar, OnAFormTheBarDrawsTheFramesSideStrips)
{
    auto* onForm = new TKvMenuBar(form);
    onForm->SetParent(form);
    onForm->SetMainMenu(mainMenu);
    kvtest::Pump(30);
    const QImage shot = kvtest::RenderToPng(onForm, "menubar-on-form");
    const TKvControlSkinManager* skinForm = SkinManagers->FindSkinManager("SkinForm");
    for (int y : {0, 9, 17}) {
        EXPECT_EQ(ColorFromRgb(shot.pixel(0, y)), skinForm->GetPixel(0, 10)) << y;
        EXPECT_EQ(ColorFromRgb(shot.pixel(1, y)), skinForm->GetPixel(1, 10)) << y;
        EXPECT_EQ(ColorFromRgb(shot.pixel(onForm->Width() - 1, y)), skinForm->GetPixel(18, 10)) << y;
    }
}

} // namespace
