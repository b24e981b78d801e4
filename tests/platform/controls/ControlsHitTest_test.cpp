// A window that answers WM_NCHITTEST with HTTRANSPARENT: the mouse over its own surface reaches the window beneath
// (its parent), while its child windows keep theirs.
#include <gtest/gtest.h>

#include "KvControlsTest.h"

namespace {

// Records the presses, moves and releases it hears, in its own client coordinates.
class Recorder : public TCustomControl {
public:
    // Each recorder is owned by the form, so resetting the form in TearDown frees all three; only
    // the parent chain differs: host on the form, surface on host, child on surface.
    explicit Recorder(TComponent* owner) : TCustomControl(owner) {}
    std::vector<QString> heard;
    bool transparent = false;

protected:
    void WndProc(TMessage& message) override
    {
        // Only a recorder marked transparent answers the hit test itself, and it returns before
        // the base WndProc so no other answer replaces HTTRANSPARENT; host and child pass the
        // message on and so keep their mouse.
        if (message.Msg == WM_NCHITTEST && transparent) {
            message.Result = HTTRANSPARENT;
            return;
        }
        TCustomControl::WndProc(message);
    }
    void MouseDown(TMouseButton, TShiftState, int x, int y) override { Note("down", x, y); }
    void MouseUp(TMouseButton, TShiftState, int x, int y) override { Note("up", x, y); }
    void MouseMove(TShiftState, int x, int y) override { Note("move", x, y); }

private:
    void Note(const char* what, int x, int y) { heard.push_back(QStringLiteral("%1 %2,%3").arg(what).arg(x).arg(y)); }
};

class HitTransparent : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(50, 50, 200, 160));
        host = new Recorder(form.get());
        host->SetBounds(0, 0, 200, 160);
        host->SetParent(form.get());
        surface = new Recorder(form.get());
        surface->transparent = true;
        surface->SetBounds(20, 20, 150, 100);
        surface->SetParent(host);
        child = new Recorder(form.get());
        child->SetBounds(10, 10, 40, 30);
        child->SetParent(surface);
        kvtest::WindowOf(host);
        // The point (190,150) lies in host but outside surface, which spans 20..170 by 20..120, so
        // each test starts with the mouse over host alone; clearing the log drops that setup move.
        kvtest::MouseMove(host, TPoint(190, 150));
        host->heard.clear();
    }
    void TearDown() override { form.reset(); }

    std::unique_ptr<TForm> form;
    Recorder* host = nullptr;
    Recorder* surface = nullptr;
    Recorder* child = nullptr;
};

TEST_F(HitTransparent, APressOnTheSurfaceReachesTheParent)
{
    kvtest::MouseMove(surface, TPoint(100, 60));
    kvtest::MouseClick(surface, TPoint(100, 60));
    EXPECT_TRUE(surface->heard.empty());
    // The surface point (100,60) plus the surface's offset of (20,20) in host gives 120,80, so
    // host hears the events in its own client coordinates.
    EXPECT_EQ(host->heard, (std::vector<QString>{"move 120,80", "down 120,80", "up 120,80"}));
    EXPECT_EQ(FindControlAt(surface->ClientToScreen(TPoint(100, 60))), host);
}

TEST_F(HitTransparent, TheSurfacesChildrenKeepTheirMouse)
{
    kvtest::MouseMove(child, TPoint(5, 5));
    kvtest::MouseClick(child, TPoint(5, 5));
    EXPECT_EQ(child->heard, (std::vector<QString>{"move 5,5", "down 5,5", "up 5,5"}));
    EXPECT_TRUE(host->heard.empty());
    // The child's point (5,5) is its own client coordinate; the child sits at (10,10) inside the
    // surface, so the hit falls on the child and not through to host.
    EXPECT_EQ(FindControlAt(child->ClientToScreen(TPoint(5, 5))), child);
}

} // namespace
