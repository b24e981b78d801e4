// The skin registry: loading once by name, clients, the change broadcast and the built-in configuration.
#include <QImage>
#include <gtest/gtest.h>

#include "KvGuiTest.h"

#include "Canvas.h"
#include "KvCommonFuncs.h"
#include "KvSkinManager.h"
#include "KvTestSupport.h"

namespace {

// A control as the registry sees it, recording what reached it.
class FakeClient : public QObject, public TKvSkinClient {
public:
    // By default a visible client with a window of its own.
    FakeClient(bool windowed, bool visible = true, bool hasWindow = true)
        : windowed_(windowed), visible_(visible), hasWindow_(hasWindow)
    {
    }
    bool SkinClientVisible() const override { return visible_; }
    bool SkinClientWindowed() const override { return windowed_; }
    // The client is its own window only when it is windowed and has one; otherwise there is
    // nowhere to send the change message.
    QObject* SkinClientWindow() override { return windowed_ && hasWindow_ ? this : nullptr; }
    void SkinClientInvalidate() override { ++invalidated; }
    bool event(QEvent* e) override
    {
        // Counts only the skin-change message and reports it handled; every other event goes on to
        // QObject.
        if (e->type() == TMessage::EventType() && static_cast<TMessage*>(e)->Msg == WM_KVSKINCHANGED) {
            ++messages;
            return true;
        }
        return QObject::event(e);
    }
    int invalidated = 0;
    int messages = 0;

private:
    bool windowed_, visible_, hasWindow_;
};

// A module folder with a few small element images.
class SkinRegistry : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = QString::fromStdString(dir.Path());
        // Saved as SkinForm.bmp while the lookups below use other cases of the name; its fill (1,
        // 2, 3) is the key colour that DrawTransparent leaves out later.
        QImage form(19, 65, QImage::Format_RGB32);
        form.fill(qRgb(1, 2, 3));
        form.setPixel(2, 48, qRgb(240, 248, 253));
        form.save(module + "/SkinForm.bmp", "BMP");
        QImage menu(50, 40, QImage::Format_RGB32);
        menu.fill(qRgb(255, 255, 255));
        // The frame colour is expected to be these two pixels blended with 67, as
        // ColoursAreReadOnceFromTheImages checks.
        menu.setPixel(0, 6, qRgb(25, 85, 95));
        menu.setPixel(1, 6, qRgb(137, 214, 255));
        // Saved with an upper-case extension, yet GetSkinManager("Menu") finds it, and this RGB32
        // image reads as fully opaque.
        menu.save(module + "/menu.PNG", "PNG");
        QImage bar(9, 20, QImage::Format_RGB32);
        bar.fill(qRgb(9, 9, 9));
        bar.save(module + "/Statusbar.bmp", "BMP");
        // Blue at alpha 100, so drawing it over white shows how PNG parts are blended.
        QImage tool(4, 4, QImage::Format_ARGB32);
        tool.fill(qRgba(0, 0, 255, 100));
        tool.save(module + "/ToolBtn.png", "PNG");
    }

    kvtest::TempDir dir;
    QString module;
    // Built without a module path; each test passes module to GetSkinManager instead.
    TKvSkinManagers registry;
};

} // namespace

TEST_F(SkinRegistry, LoadsOnceAndFindsNamesWithoutRegardToCase)
{
    TKvControlSkinManager* a = registry.GetSkinManager("SkinForm", nullptr, module);
    ASSERT_NE(a, nullptr);
    // Another case of the name returns the same object and loads nothing more, so the count stays
    // one.
    EXPECT_EQ(registry.GetSkinManager("skinform", nullptr, module), a);
    EXPECT_EQ(registry.FindSkinManager("SKINFORM"), a);
    EXPECT_EQ(registry.Count(), 1);
    EXPECT_FALSE(a->IsPng());
    EXPECT_EQ(a->GetWidth(), 19);
    EXPECT_EQ(a->GetHeight(), 65);
    EXPECT_EQ(a->GetName(), "SkinForm");
    TKvControlSkinManager* menu = registry.GetSkinManager("Menu", nullptr, module);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->IsPng());
}

TEST_F(SkinRegistry, StatusbarHasNoConfigurationAndLoadsAsABitmap)
{
    TKvControlSkinManager* bar = registry.GetSkinManager("Statusbar", nullptr, module);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsPng());
    EXPECT_EQ(bar->GetPixel(4, 4), RGB(9, 9, 9));
}

TEST_F(SkinRegistry, MissingElementsStayUnregistered)
{
    FakeClient client(false);
    // No Edit image exists in module: each call returns null, nothing is cached, and the client is
    // kept nowhere.
    EXPECT_EQ(registry.GetSkinManager("Edit", &client, module), nullptr);
    EXPECT_EQ(registry.GetSkinManager("Edit", &client, module), nullptr);
    EXPECT_EQ(registry.FindSkinManager("Edit"), nullptr);
    EXPECT_EQ(registry.FindSkinManager("Never"), nullptr);
    EXPECT_EQ(registry.Count(), 0);
}

TEST_F(SkinRegistry, ClientsAreListedOnceAndRemovedAlone)
{
    FakeClient one(false), two(true);
    TKvControlSkinManager* image = registry.GetSkinManager("SkinForm", &one, module);
    registry.GetSkinManager("SkinForm", &two, module);
    // Adding an already listed client again does not duplicate it.
    registry.GetSkinManager("SkinForm", &one, module);
    ASSERT_EQ(image->Clients().size(), 2u);
    image->RemoveControl(&one);
    ASSERT_EQ(image->Clients().size(), 1u);
    EXPECT_EQ(image->Clients()[0], &two);
    // Removing an unlisted client and adding null both leave the list as it was.
    image->RemoveControl(&one);
    image->AddControl(nullptr);
    EXPECT_EQ(image->Clients().size(), 1u);
}

TEST_F(SkinRegistry, ChangeReachesVisibleClientsTheirOwnWay)
{
    // Visible without a window, visible with one, hidden, and windowed but lacking a window.
    FakeClient windowless(false), windowed(true), hidden(false, false), noWindow(true, true, false);
    TKvControlSkinManager* image = registry.GetSkinManager("SkinForm", &windowless, module);
    for (FakeClient* c : {&windowed, &hidden, &noWindow})
        image->AddControl(c);
    TBitmap replacement(19, 65);
    // Replacing the bitmap notifies the clients: the windowless one is invalidated, the windowed
    // one gets the message synchronously, and the hidden one and the one without a window get
    // nothing.
    image->AssignBitmap(replacement);
    EXPECT_EQ(windowless.invalidated, 1);
    EXPECT_EQ(windowless.messages, 0);
    EXPECT_EQ(windowed.messages, 1); // delivered before AssignBitmap returned
    EXPECT_EQ(windowed.invalidated, 0);
    EXPECT_EQ(hidden.invalidated, 0);
    EXPECT_EQ(noWindow.messages + noWindow.invalidated, 0);
}

TEST_F(SkinRegistry, AssignTakesTheBitmapAndTheClients)
{
    FakeClient a(false), b(false);
    TKvControlSkinManager* form = registry.GetSkinManager("SkinForm", &a, module);
    TKvControlSkinManager* bar = registry.GetSkinManager("Statusbar", &b, module);
    // Assign copies the other image's bitmap and replaces this one's client list with the other's.
    bar->Assign(*form);
    EXPECT_EQ(bar->Bitmap().Width(), 19);
    ASSERT_EQ(bar->Clients().size(), 1u);
    EXPECT_EQ(bar->Clients()[0], &a);
    EXPECT_EQ(b.invalidated, 0); // its own list was cleared before the change
}

TEST_F(SkinRegistry, ColourReadersSurviveMissingImages)
{
    kvtest::TempDir empty;
    TKvSkinManagers bare(QString::fromStdString(empty.Path()));
    // With no images to read, both colours come from fixed values and no image is registered.
    EXPECT_EQ(bare.GetFrameColor(), 13282148); // the built-in colours, not kept
    EXPECT_EQ(bare.GetClientColor(), RGB(240, 248, 253));
    EXPECT_EQ(bare.Count(), 0);
}

TEST_F(SkinRegistry, ColoursAreReadOnceFromTheImages)
{
    TKvSkinManagers fresh(module);
    // Building on the module reads the colours at once, registering two images that have no
    // clients.
    EXPECT_EQ(fresh.GetFrameColor(), BlendColor(RGB(25, 85, 95), RGB(137, 214, 255), 67));
    EXPECT_EQ(fresh.GetClientColor(), RGB(240, 248, 253));
    EXPECT_EQ(fresh.Count(), 2);
    EXPECT_EQ(fresh.FindSkinManager("Menu")->Clients().size(), 0u);
}

TEST_F(SkinRegistry, PngPartsBlendAndBitmapPartsCopy)
{
    TKvControlSkinManager* tool = registry.GetSkinManager("ToolBtn", nullptr, module);
    TKvControlSkinManager* form = registry.GetSkinManager("SkinForm", nullptr, module);
    // A white 4 x 1 strip: pixels 0 and 1 get the PNG part stretched over two pixels, pixel 2 the
    // bitmap copy, pixel 3 the keyed draw.
    TBitmap canvas(4, 1);
    canvas.Canvas().Brush.Color = clWhite;
    canvas.Canvas().FillRect(Rect(0, 0, 4, 1));
    tool->DrawPart(canvas.Canvas(), Rect(0, 0, 1, 1), Rect(0, 0, 2, 1));
    form->DrawPart(canvas.Canvas(), Rect(0, 0, 1, 1), Rect(2, 0, 3, 1));
    form->DrawTransparent(canvas.Canvas(), Rect(0, 0, 1, 1), Rect(3, 0, 4, 1), RGB(1, 2, 3), false);
    EXPECT_NEAR(GetBValue(canvas.Pixel(0, 0)), 255, 1);
    // Over white, blue at alpha 100 leaves red at 255 - 255 * 100 / 255 = 155, while blue stays
    // 255.
    EXPECT_NEAR(GetRValue(canvas.Pixel(1, 0)), 155, 2); // 100/255 of blue over white
    EXPECT_EQ(canvas.Pixel(2, 0), RGB(1, 2, 3));
    EXPECT_EQ(canvas.Pixel(3, 0), clWhite); // the key colour left out
}

TEST_F(SkinRegistry, RgbPngsDrawOpaque)
{
    TKvControlSkinManager* menu = registry.GetSkinManager("Menu", nullptr, module);
    EXPECT_EQ(menu->Png().Alpha(10, 10), 255);
    EXPECT_EQ(menu->GetPixel(0, 6), RGB(25, 85, 95));
    // Column 60 lies past the 50-pixel width, so no colour is read there.
    EXPECT_EQ(menu->GetPixel(60, 6), clNone);
}

// An element, a value name in it, the default passed in, and the integer expected back.
struct ConfigCase {
    const char* element;
    const char* value;
    int defaultValue;
    int expected;
};

class SkinConfigTable : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(SkinConfigTable, ReadsIntegersWithDefaults)
{
    TKvSkinManagers registry;
    const ConfigCase& c = GetParam();
    // A fresh registry reads the built-in configuration; where expected equals the default, the
    // default comes back, while BtnSplit returns 0 against a default of 9, so a stored zero wins
    // over the default.
    EXPECT_EQ(registry.Config().ReadInteger(c.element, c.value, c.defaultValue), c.expected);
}

INSTANTIATE_TEST_SUITE_P(KvSkinConfig, SkinConfigTable,
                         ::testing::Values(ConfigCase{"Menu", "CheckRectL", 8, 14}, ConfigCase{"Menu", "IconW", 0, 29},
                                           ConfigCase{"Menu", "CheckRectT", 0, 18},
                                           ConfigCase{"Menu", "TopBottomH", 0, 3},
                                           ConfigCase{"Menu", "ClipRgnW", 0, 3}, ConfigCase{"Menu", "SplitL", 0, 5},
                                           ConfigCase{"Menu", "HasClipRgn", 42, 42},
                                           ConfigCase{"Menu", "Nothing", 42, 42},
                                           ConfigCase{"Nowhere", "IconW", 42, 42},
                                           ConfigCase{"SkinForm", "SysBtnH", 0, 18},
                                           ConfigCase{"SkinForm", "TitleLeftR", 0, 8},
                                           ConfigCase{"SkinForm", "ClipRgnW", 0, 3},
                                           ConfigCase{"SkinForm", "BtnSplit", 9, 0},
                                           ConfigCase{"SkinForm", "PngRes", 7, 7},
                                           ConfigCase{"Button", "LeftRSplit", 0, 6},
                                           ConfigCase{"AuthorInfo", "Name", 5, 5}));

TEST(KvSkinConfig, FixedReadersAndImageKinds)
{
    TKvSkinManagers registry;
    const TKvSkinConfig& config = registry.Config();
    EXPECT_EQ(config.GetTitleHeight(), 31);
    EXPECT_EQ(config.GetBottomHeight(), 7);
    EXPECT_EQ(config.GetCloseWidth(), 42);
    EXPECT_EQ(config.GetMaxWidth(), 26);
    EXPECT_EQ(config.GetMinWidth(), 25);
    EXPECT_EQ(config.GetRSplit(), 6);
    // These elements are declared PNG; the bitmap ones and an unknown name are not.
    for (const char* png : {"SystemButton", "Menu", "ToolBtn", "ScrollBar", "CheckRadiobtn", "TabControl", "Edit",
                            "Combobox", "OutLookbar", "trackbarDrag"})
        EXPECT_TRUE(config.IsPngRes(png)) << png;
    for (const char* bmp : {"SkinForm", "Button", "Statusbar", "Nothing"})
        EXPECT_FALSE(config.IsPngRes(bmp)) << bmp;
    EXPECT_EQ(config.Owner(), &registry);
    // The document's first child is its XML declaration, which names the gbk encoding.
    const pugi::xml_node declaration = config.Document().first_child();
    EXPECT_STREQ(declaration.attribute("encoding").value(), "gbk");
    EXPECT_TRUE(config.Document().child("KvSkinConfig").child("AuthorInfo").child("QQ"));
}

TEST(KvSkinManagerUnit, TheProcessRegistryExistsFromStartUp)
{
    ASSERT_NE(SkinManagers, nullptr);
    TKvSkinManagers* before = SkinManagers;
    // Calling the initialisation again keeps the registry created at start-up rather than
    // replacing it.
    KvSkinManagerInitialization();
    EXPECT_EQ(SkinManagers, before);
}
