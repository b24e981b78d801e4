// The skinned memo: its frame pieces as a table; the framed container with the window system's own mouse and
// wheel: bars that show only when there is something to scroll, dragging a bar, the disabled look, the frame
// switched off, the right-click rule and the frame lit while the mouse is over any part of it.
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvTestWaits.h"

#include "KvEdits.h"

namespace {

TEST(MemoFrame, NormalPiecesLeaveTheKeyMarginOut)
{
    const TKvNinePiece p = MemoFramePieces(false, 64, 22, 200, 100);
    const TRect sources[9] = {Rect(1, 1, 5, 4),   Rect(5, 1, 7, 4),   Rect(27, 1, 32, 4),
                              Rect(1, 4, 5, 7),   Rect(5, 4, 7, 7),   Rect(27, 4, 32, 7),
                              Rect(1, 17, 5, 22), Rect(5, 17, 7, 22), Rect(27, 17, 32, 22)};
    const TRect dests[9] = {Rect(0, 0, 3, 3),    Rect(3, 0, 196, 3),    Rect(196, 0, 200, 3),
                            Rect(0, 3, 3, 96),   Rect(3, 3, 196, 96),   Rect(196, 3, 200, 96),
                            Rect(0, 96, 3, 100), Rect(3, 96, 196, 100), Rect(196, 96, 200, 100)};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(p.source[i], sources[i]) << i;
        EXPECT_EQ(p.dest[i], dests[i]) << i;
    }
}

TEST(MemoFrame, HotPiecesComeFromTheRightHalf)
{
    const TKvNinePiece p = MemoFramePieces(true, 64, 22, 200, 100);
    const TRect sources[9] = {Rect(32, 0, 36, 4),  Rect(36, 0, 38, 4),  Rect(60, 0, 64, 4),
                              Rect(32, 4, 36, 7),  Rect(36, 4, 38, 7),  Rect(60, 4, 64, 7),
                              Rect(32, 18, 36, 22), Rect(36, 18, 38, 22), Rect(60, 18, 64, 22)};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(p.source[i], sources[i]) << i;
    EXPECT_EQ(p.dest[0], Rect(0, 0, 4, 4));
    EXPECT_EQ(p.dest[4], Rect(4, 4, 196, 96));
    EXPECT_EQ(p.dest[8], Rect(196, 96, 200, 100));
}

QString NumberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString("line %1").arg(i);
    return lines.join("\r\n");
}

class SkinMemos : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = kvtest::MakeForm(Bounds(60, 60, 420, 300));
        memo = new TKvMemo(form.get());
        memo->SetBounds(10, 10, 200, 120);
        memo->SetParent(form.get());
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kvtest::WaitLimitMs()));
        inner = memo->Memo();
        inner->SetText("fits");
        fit = PageLines();
    }
    void TearDown() override
    {
        form.reset();
        kvtest::Pump(5);
    }
    // The lines of a full page of the inner memo (as wide as it is now).
    int PageLines()
    {
        const QString saved = inner->Text();
        inner->SetText(NumberedLines(200));
        const int page = inner->GetScrollInfo(SB_VERT).nPage;
        inner->SetText(saved);
        return page;
    }
    void Wheel(int delta)
    {
        const TPoint local(30, 30);
        const QPoint inWindow = kvtest::InWindow(inner, local);
        // Through the window, as the window system delivers it.
        QWheelEvent wheel(QPointF(inWindow), QPointF(inner->ClientToScreen(local)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(kvtest::WindowOf(form.get()), &wheel);
        ASSERT_TRUE(kvtest::PassPostedEvents());
    }

    std::unique_ptr<TForm> form;
    TKvMemo* memo = nullptr;
    TKvSkinMemo* inner = nullptr;
    int fit = 0;
};

TEST_F(SkinMemos, TheContainerLaysOutItsMemoAndBars)
{
    EXPECT_EQ(memo->Color(), inner->Color());
    EXPECT_EQ(inner->Color(), SkinManagers->GetClientColor());
    EXPECT_EQ(inner->Font().Name, "宋体");
    EXPECT_EQ(inner->ScrollBars, ssBoth);
    EXPECT_TRUE(inner->WantReturns);
    EXPECT_FALSE(inner->WantTabs());
    EXPECT_TRUE(inner->WordWrap());
    EXPECT_EQ(inner->VScrollBar(), memo->VScrollBar());
    EXPECT_EQ(inner->HScrollBar(), memo->HScrollBar());
    EXPECT_EQ(memo->VScrollBar()->Kind(), sbVertical);
    EXPECT_EQ(memo->HScrollBar()->Kind(), sbHorizontal);
    TKvMemo loose(nullptr);
    EXPECT_EQ(loose.Width(), 185);
    EXPECT_EQ(loose.Height(), 89);
    EXPECT_TRUE(loose.FrameVisible());
}

TEST_F(SkinMemos, AMemoThatFitsHasItsBarsOffAndFillsTheInnerArea)
{
    for (TKvLessScrollBar* bar : {memo->VScrollBar(), memo->HScrollBar()}) {
        EXPECT_EQ(bar->Min(), 0);
        EXPECT_EQ(bar->Max(), 0);
        EXPECT_EQ(bar->Position(), 0);
        EXPECT_EQ(bar->PageSize(), 0);
        EXPECT_FALSE(bar->Enabled());
        EXPECT_FALSE(bar->Visible());
    }
    EXPECT_EQ(inner->BoundsRect(), Rect(3, 2, 198, 118));
}

TEST_F(SkinMemos, OneLineTooManyShowsTheBarAndDraggingItScrolls)
{
    inner->SetText(NumberedLines(fit + 1));
    TKvLessScrollBar* bar = memo->VScrollBar();
    EXPECT_TRUE(bar->Visible());
    EXPECT_TRUE(bar->Enabled());
    EXPECT_EQ(bar->BoundsRect(), Rect(198 - 16, 2, 198, 118)) << "at the right edge of the inner area";
    EXPECT_EQ(inner->BoundsRect(), Rect(3, 2, 198 - 16, 118));
    const TScrollInfo info = inner->GetScrollInfo(SB_VERT);
    ASSERT_EQ(info.nMax - info.nPage + 1, 1) << "one position to go";
    EXPECT_EQ(bar->Max(), info.nMax);
    EXPECT_EQ(bar->PageSize(), info.nPage);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_FALSE(memo->HScrollBar()->Visible());
    // Drag the thumb to the bottom.
    ASSERT_TRUE(kvtest::PassPostedEvents());
    const TRect thumb = bar->Layout().thumb;
    const TPoint grip((thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2);
    kvtest::MouseMove(bar, grip);
    kvtest::MousePress(bar, grip);
    kvtest::MouseMove(bar, grip + TPoint(0, 40));
    kvtest::MouseRelease(bar, grip + TPoint(0, 40));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_EQ(inner->FirstVisibleLine(), 1);
}

TEST_F(SkinMemos, TypingPastTheBottomBringsTheBarAndFollowsTheCaret)
{
    inner->SetFocus();
    ASSERT_TRUE(kvtest::WaitFor([&] { return inner->Focused(); }));
    for (int i = 0; i < fit + 2; ++i) {
        QTest::keyClick(kvtest::WindowOf(form.get()), 'a');
        QTest::keyClick(kvtest::WindowOf(form.get()), Qt::Key_Return);
    }
    EXPECT_TRUE(memo->VScrollBar()->Visible());
    EXPECT_EQ(memo->VScrollBar()->Position(), inner->FirstVisibleLine());
    EXPECT_GT(inner->FirstVisibleLine(), 0);
}

TEST_F(SkinMemos, TheWheelScrollsOneLinePerMessage)
{
    inner->SetText(NumberedLines(fit + 20));
    for (int delta : {-120, -15, -360}) {
        const int before = inner->FirstVisibleLine();
        Wheel(delta);
        EXPECT_EQ(inner->FirstVisibleLine(), before + 1) << delta;
    }
    Wheel(240);
    EXPECT_EQ(inner->FirstVisibleLine(), 2);
    EXPECT_EQ(memo->VScrollBar()->Position(), 2);
}

TEST_F(SkinMemos, ADisabledMemoGreysOneLineFewerThanFitAndKeepsItsBars)
{
    inner->SetText(NumberedLines(fit + 5));
    ASSERT_TRUE(memo->VScrollBar()->Visible());
    inner->SetEnabled(false);
    EXPECT_FALSE(memo->VScrollBar()->Enabled());
    EXPECT_TRUE(memo->VScrollBar()->Visible());
    const int h = QFontMetrics(inner->Font().ToQFont()).height();
    const int n = inner->ClientHeight() / h;
    const QStringList lines = inner->DisabledLines();
    ASSERT_EQ(lines.size(), n - 1);
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines.back(), QString("line %1").arg(n - 2));
    // On the screen: grey text (antialiased) in the first N - 1 line bands, nothing below.
    const QImage shot = kvtest::RenderToPng(form.get(), "memo-disabled");
    const TRect r = inner->EditRect();
    const QColor background = ToQColor(inner->Color());
    auto greyIn = [&](int band) {
        int count = 0;
        for (int y = r.Top + band * h; y < r.Top + (band + 1) * h; ++y)
            for (int x = r.Left; x < r.Left + 60; ++x) {
                const QColor c(shot.pixel(form->mapFromGlobal(inner->ClientToScreen(TPoint(x, y)))));
                const bool greyish = std::abs(c.red() - c.green()) < 24 && std::abs(c.green() - c.blue()) < 24;
                count += greyish && c.lightness() < background.lightness() - 60;
            }
        return count;
    };
    for (int band = 0; band < n - 1; ++band)
        EXPECT_GT(greyIn(band), 0) << band;
    EXPECT_EQ(greyIn(n - 1), 0);
}

TEST_F(SkinMemos, ADisabledMemoPaintsWrappedLinesAsTheyAreLaidOut)
{
    inner->SetText(QString(120, QChar('w')) + "\r\nend");
    inner->SetEnabled(false);
    const QStringList lines = inner->DisabledLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()).left(120), QString(120, QChar('w')));
    EXPECT_LT(lines.front().size(), 120) << "the first line is cut where the text wraps";
}

TEST_F(SkinMemos, EnablingAgainScrollsBackToTheLeftEdge)
{
    inner->SetWordWrap(false);
    inner->SetText(QString(300, QChar('w')));
    ASSERT_TRUE(memo->HScrollBar()->Visible());
    inner->Perform(WM_HSCROLL, (std::intptr_t(50) << 16) | SB_THUMBPOSITION);
    EXPECT_EQ(memo->HScrollBar()->Position(), 50);
    inner->SetEnabled(false);
    EXPECT_EQ(inner->GetScrollInfo(SB_HORZ).nPos, 0);
    inner->SetEnabled(true);
    EXPECT_TRUE(memo->HScrollBar()->Enabled());
    EXPECT_EQ(memo->HScrollBar()->Position(), 0);
}

TEST_F(SkinMemos, AHorizontalBarPositionBeyond16BitsIsPassedWhole)
{
    inner->SetWordWrap(false);
    inner->SetText(QString(12000, QChar('w')));
    TKvLessScrollBar* bar = memo->HScrollBar();
    ASSERT_GT(bar->Max(), 70000);
    bar->SetPosition(70000);
    EXPECT_EQ(inner->GetScrollInfo(SB_HORZ).nPos, 70000);
}

TEST_F(SkinMemos, WithoutTheFrameTheMemoAndBarsFillTheControl)
{
    memo->SetFrameVisible(false);
    EXPECT_EQ(inner->BoundsRect(), Rect(0, 0, 200, 120));
    inner->SetText(NumberedLines(200));
    EXPECT_EQ(memo->VScrollBar()->BoundsRect(), Rect(200 - 16, 0, 200, 120));
}

// Without a menu of the program's, a right click opens the edit window's own menu, in Chinese, as the platform's
// edit controls give every program; with one, that menu instead.
TEST_F(SkinMemos, ARightClickOpensTheEditMenuOrTheProgramsOwn)
{
    inner->SetText(QStringLiteral("两行\r\n文字"));
    kvtest::MouseClick(inner, TPoint(30, 30), Qt::RightButton);
    ASSERT_TRUE(kvtest::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    auto* own = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(own, nullptr);
    QStringList captions;
    for (const QAction* action : own->actions())
        if (!action->isSeparator())
            captions << action->text();
    EXPECT_EQ(captions, (QStringList{"撤销(&U)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除(&D)", "全选(&A)"}));
    for (QAction* action : own->actions())
        if (action->text() == QStringLiteral("全选(&A)")) {
            QTest::mouseClick(own, Qt::LeftButton, {}, own->actionGeometry(action).center());
            break;
        }
    ASSERT_TRUE(kvtest::WaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(inner->SelLength(), int(inner->Text().size())) << "全选 selects all";
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(dynamic_cast<TKvMenuPopWindow*>(w) && w->isVisible());
    TKvMenu menu(inner);
    menu.Items()->Add()->SetCaption("Mine");
    inner->SetPopupMenu(&menu);
    kvtest::MouseClick(inner, TPoint(30, 30), Qt::RightButton);
    ASSERT_NE(menu.RootWindow(), nullptr);
    EXPECT_EQ(menu.RootWindow()->LastPopupPoint(), inner->ClientToScreen(TPoint(30, 30)));
    menu.CloseMenu();
    ASSERT_TRUE(kvtest::PassPostedEvents());
}

TEST_F(SkinMemos, TheFrameStaysLitOverTheMemoAndItsBars)
{
    inner->SetText(NumberedLines(200));
    kvtest::MouseMove(memo, TPoint(1, 50));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(memo->Hot());
    kvtest::MouseMove(inner, TPoint(30, 30));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(memo->Hot()) << "over the text";
    kvtest::MouseMove(memo->VScrollBar(), TPoint(8, 40));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(memo->Hot()) << "over the bar";
    kvtest::MouseMove(memo, TPoint(100, 250));
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_FALSE(memo->Hot());
}

TEST_F(SkinMemos, AFreedBarIsForgotten)
{
    TKvSkinMemo alone(form.get());
    auto* bar = new TKvLessScrollBar(nullptr);
    alone.SetVScrollBar(bar);
    EXPECT_EQ(alone.VScrollBar(), bar);
    delete bar;
    EXPECT_EQ(alone.VScrollBar(), nullptr);
    alone.SetText(NumberedLines(50)); // updates no bar
}

TEST_F(SkinMemos, TheFocusGoesToTheInnerMemo)
{
    memo->SetFocus();
    ASSERT_TRUE(kvtest::WaitFor([&] { return inner->Focused(); }));
    EXPECT_TRUE(memo->Focused());
}

} // namespace

namespace {

// A memo filled while its form is hidden (a dialog filled before it opens, a page not yet shown).
TEST(SkinMemoShown, BarsAreDecidedWhenTheMemoIsShown)
{
    auto form = kvtest::MakeForm(Bounds(60, 60, 420, 300));
    auto* memo = new TKvMemo(form.get());
    memo->SetBounds(10, 10, 300, 150);
    memo->SetParent(form.get());
    QString text;
    for (int i = 0; i < 1000; ++i) text += QString::fromUtf8("备注十个字符的行");
    memo->Memo()->SetText(text.left(10000));
    form->Show();
    ASSERT_TRUE(kvtest::PassPostedEvents());
    EXPECT_TRUE(memo->VScrollBar()->Visible());
    EXPECT_TRUE(memo->VScrollBar()->Enabled());
    EXPECT_FALSE(memo->HScrollBar()->Visible()) << "a wrapped text has nothing to scroll sideways";
    EXPECT_EQ(memo->Memo()->BoundsRect().Right, memo->VScrollBar()->Left());
    kvtest::RenderToPng(form.get(), "memo-filled-hidden");
}

// Each laid-out line keeps its glyphs inside its own height: between two lines of Chinese text there is a row
// without ink, so no glyph top is cut by the line above.
TEST(SkinMemoShown, LinesAreSpacedByTheFontsMetrics)
{
    auto form = kvtest::MakeForm(Bounds(60, 60, 300, 200));
    auto* memo = new TKvMemo(form.get());
    memo->SetBounds(10, 10, 200, 120);
    memo->SetParent(form.get());
    memo->Memo()->SetText(QString::fromUtf8("飞信短信“帮助”\r\n飞信短信“帮助”\r\n飞信短信“帮助”"));
    form->Show();
    ASSERT_TRUE(kvtest::PassPostedEvents());
    const QImage image = kvtest::RenderToPng(memo->Memo(), "memo-lines");
    const QRgb background = image.pixel(image.width() - 2, image.height() - 2);
    int bands = 0;
    bool inInk = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < qGray(background) - 80;
        if (ink && !inInk) ++bands;
        inInk = ink;
    }
    EXPECT_EQ(bands, 3);
    const QFontMetrics metrics(memo->Memo()->Font().ToQFont());
    EXPECT_GE(metrics.ascent(), -metrics.tightBoundingRect(QString::fromUtf8("飞信短信“帮助”")).top());
}

} // namespace
