// The program's windows as app/main.cpp registers them, offscreen over a program folder of their own: every page of
// the main window at the default size, at the least size and at a large one (as maximised), each control inside its
// parent and the controls along the page's right and bottom edges following them; every outlook button reachable at
// the least size. Each page is rendered at each size under the build's test-output folder.
#include "KvProgramPagesTest.h"
#include "KvTestWaits.h"

#include <QDateTime>
#include <QFontMetrics>

#include "FrameEmail.h"
#include "FrameFetion.h"
#include "FrameRz.h"
#include "FrameZW.h"
#include "FrmMain.h"
#include "DBGridEh.h"
#include "KvBaseFrame.h"
#include "KvCurFuncLibsForms.h"
#include "KvCurFuncLibsMail.h"
#include "KvExpandList.h"
#include "KvFrameBar.h"
#include "KvLessScrollBar.h"
#include "KvOutLookBar.h"
#include "KvPageClasses.h"
#include "KvSpeedButton.h"

namespace {

struct WindowSize {
    const char* name;
    int width;
    int height;
};

// The main window's designed size, its least size and a large one.
constexpr WindowSize kDefault{"default", 723, 575};
constexpr WindowSize kLeast{"least", 500, 416};
constexpr WindowSize kLarge{"large", 1280, 960};

// The pages of the outlook bar, by the captions the page factory knows them by, with a file name for their renders.
struct PageRow {
    const char* caption;
    const char* file;
};
const PageRow kPages[] = {{"人脉管理", "contacts"}, {"邮件管理", "mail"},       {"飞信", "fetion"},
                          {"商机资料", "leads"},    {"业务跟随", "followup"},   {"客户反馈", "feedback"},
                          {"跟单查询", "followupquery"}, {"反馈查询", "feedbackquery"}, {"工作日志", "worklog"},
                          {"账务管理", "accounts"}};

QString PathOf(const TControl* control)
{
    QString path;
    for (const TControl* c = control; c && !dynamic_cast<const TKvFrame*>(c); c = c->Parent())
        path = (c->Name().isEmpty() ? QString::fromLatin1(typeid(*c).name()) : c->Name()) +
               (path.isEmpty() ? QString() : "/" + path);
    return path;
}

bool OutsideParent(const TControl* control)
{
    const TRect client = control->Parent()->ClientRect();
    const TRect b = control->BoundsRect();
    return b.Left < client.Left || b.Top < client.Top || b.Right > client.Right || b.Bottom > client.Bottom;
}

TKvLessScrollBar* SideScrollBar(TWinControl* panel)
{
    for (int i = 0; i < panel->ControlCount(); ++i)
        if (auto* bar = dynamic_cast<TKvLessScrollBar*>(panel->Controls(i)); bar && bar->Name() == "SideScrollBar")
            return bar->Visible() ? bar : nullptr;
    return nullptr;
}

// A panel that scrolls sideways: scrolled to its end, its rightmost control stands whole inside it.
void CheckSideScroll(TWinControl* panel, TKvLessScrollBar* bar, QStringList& cut)
{
    bar->SetPosition(bar->Max());
    for (int i = 0; i < panel->ControlCount(); ++i) {
        TControl* control = panel->Controls(i);
        if (control->Visible() && control->BoundsRect().Right > panel->ClientWidth())
            cut << PathOf(control) + QStringLiteral(" right %1 past %2 scrolled to the end")
                                         .arg(control->BoundsRect().Right)
                                         .arg(panel->ClientWidth());
    }
    bar->SetPosition(0);
}

// The shown controls under a container that stand partly outside their parent's client area; a panel that
// scrolls sideways reaches each of its controls.
void FindCut(TWinControl* parent, QStringList& cut)
{
    if (TKvLessScrollBar* bar = SideScrollBar(parent)) {
        CheckSideScroll(parent, bar, cut);
        return;
    }
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* control = parent->Controls(i);
        if (!control->Visible() || control->Width() <= 0 || control->Height() <= 0)
            continue;
        if (OutsideParent(control))
            cut << PathOf(control) + QStringLiteral(" %1,%2 %3x%4 in %5x%6")
                                         .arg(control->Left())
                                         .arg(control->Top())
                                         .arg(control->Width())
                                         .arg(control->Height())
                                         .arg(parent->ClientWidth())
                                         .arg(parent->ClientHeight());
        if (auto* container = dynamic_cast<TWinControl*>(control))
            FindCut(container, cut);
    }
}

// The gap between each shown control's right and bottom edges and its parent's, by path.
std::map<QString, std::pair<int, int>> EdgeGaps(TWinControl* parent)
{
    std::map<QString, std::pair<int, int>> gaps;
    std::function<void(TWinControl*)> walk = [&](TWinControl* container) {
        for (int i = 0; i < container->ControlCount(); ++i) {
            TControl* control = container->Controls(i);
            if (!control->Visible())
                continue;
            const TRect b = control->BoundsRect();
            gaps[PathOf(control)] = {container->ClientWidth() - b.Right, container->ClientHeight() - b.Bottom};
            if (auto* child = dynamic_cast<TWinControl*>(control))
                walk(child);
        }
    };
    walk(parent);
    return gaps;
}

// The grids' date columns at the default size: a whole date fits its cell ("2026-12-18"; the mail list's
// "2026年12月18日", bold for an unread message).
void CheckDateColumns(TWinControl* page)
{
    std::function<void(TWinControl*)> walk = [&](TWinControl* container) {
        for (int i = 0; i < container->ControlCount(); ++i) {
            TControl* control = container->Controls(i);
            if (auto* grid = dynamic_cast<TDBGridEh*>(control)) {
                const QFontMetrics metrics(grid->Font().ToQFont());
                for (int c = 0; c < grid->Columns().Count(); ++c) {
                    const QString title = grid->Columns().Items(c)->Title().Caption;
                    if (!title.contains(QStringLiteral("日期")) && title != QStringLiteral("收款时间"))
                        continue;
                    const QString date = QStringLiteral("2026-12-18");
                    EXPECT_EQ(GridShownText(date, metrics, grid->ColumnDrawWidth(c)), date)
                        << title.toStdString() << " " << grid->ColumnDrawWidth(c);
                }
            }
            if (auto* list = dynamic_cast<TKvExpandListBox*>(control); list && list->Name() == "MailList") {
                TFont font = list->ChildFont();
                font.Style |= fsBold;
                const QString date = KvMailPage::MailDateText(kv::DateTimeFromQt(QDateTime(QDate(2026, 12, 18), QTime(9, 0))));
                const TRect cell = list->Columns().GetItem(5)->ColumnRect();
                EXPECT_EQ(list->Columns().GetItem(5)->Caption(), QStringLiteral("时间"));
                EXPECT_LE(QFontMetrics(font.ToQFont()).horizontalAdvance(date), cell.Width() - 4) << cell.Width();
            }
            if (auto* child = dynamic_cast<TWinControl*>(control))
                walk(child);
        }
    };
    walk(page);
}

class ProgramWindows : public kvtest::ProgramPages {
protected:
    void SetUp() override
    {
        ProgramPages::SetUp();
        ASSERT_TRUE(OpenMainWindow(main));
    }
    void TearDown() override
    {
        main->Close();
        ProgramPages::TearDown();
    }

    void Resize(const WindowSize& size)
    {
        main->SetBounds(0, 0, size.width, size.height);
        ASSERT_TRUE(kvtest::PassPostedEvents());
    }

    TKvFrame* Open(const PageRow& row)
    {
        bool created = false;
        TKvFrame* page = KvCurFuncLibs::ShowModuleFrame(QString::fromUtf8(row.caption), main->KvFormClient2,
                                                        main->KvFrameBar1, created);
        EXPECT_TRUE(kvtest::PassPostedEvents());
        return page;
    }

    TFormMain* main = nullptr;
};

TEST_F(ProgramWindows, EveryPageKeepsItsControlsInsideAndFollowsTheWindowAtEverySize)
{
    for (const PageRow& row : kPages) {
        SCOPED_TRACE(row.caption);
        Resize(kDefault);
        TKvFrame* page = Open(row);
        ASSERT_NE(page, nullptr);
        const auto designed = EdgeGaps(page);
        for (const WindowSize& size : {kDefault, kLeast, kLarge}) {
            Resize(size);
            ASSERT_EQ(main->Width(), size.width);
            ASSERT_EQ(main->Height(), size.height);
            QStringList cut;
            FindCut(page, cut);
            EXPECT_TRUE(cut.isEmpty()) << size.name << ": " << cut.join("; ").toStdString();
            kvtest::RenderToPng(main, QStringLiteral("page-%1-%2").arg(row.file, size.name));
            if (&size == &kDefault)
                CheckDateColumns(page);
            if (&size != &kLarge)
                continue;
            // What stood at the right or bottom edge at the default size stands there still.
            QStringList stayed;
            for (const auto& [path, gap] : EdgeGaps(page)) {
                const auto was = designed.find(path);
                if (was == designed.end())
                    continue;
                if (was->second.first >= 0 && was->second.first <= 8 && gap.first != was->second.first)
                    stayed << path + QStringLiteral(" right %1 -> %2").arg(was->second.first).arg(gap.first);
                if (was->second.second >= 0 && was->second.second <= 8 && gap.second != was->second.second)
                    stayed << path + QStringLiteral(" bottom %1 -> %2").arg(was->second.second).arg(gap.second);
            }
            EXPECT_TRUE(stayed.isEmpty()) << "left behind: " << stayed.join("; ").toStdString();
        }
        Resize(kDefault);
    }
}

// A click on an arrow of the outlook page's bar, with the mouse.
void ClickArrow(TKvLessScrollBar* bar, bool down)
{
    const TRect arrow = down ? bar->Layout().maxArrow : bar->Layout().minArrow;
    kvtest::MouseClick(bar, TPoint((arrow.Left + arrow.Right) / 2, (arrow.Top + arrow.Bottom) / 2));
}

// At the least size each outlook page scrolls to every one of its buttons with its bar's arrows, and the button
// then stands whole in the page; the two queries at the end of "销售相关" open their pages when clicked there.
TEST_F(ProgramWindows, EveryOutlookButtonIsReachableAtTheLeastSize)
{
    Resize(kLeast);
    TKvOutLookBar* bar = main->KvOutLookBar1;
    for (int p = 0; p < bar->PageCount(); ++p) {
        TKvOutLookPage* page = bar->Pages(p);
        kvtest::MouseClick(page->Title(), TPoint(20, 10));
        ASSERT_EQ(bar->ActivePage(), page);
        ASSERT_TRUE(kvtest::PassPostedEvents());
        SCOPED_TRACE(page->Caption().toStdString());
        for (int i = 0; i < page->ControlCount(); ++i) {
            auto* button = dynamic_cast<TKvSpeedButton*>(page->Controls(i));
            if (!button)
                continue;
            for (int step = 0; step < 20 && button->Top() < 0; ++step)
                ClickArrow(page->ScrollBar(), false);
            for (int step = 0; step < 20 && button->BoundsRect().Bottom > page->ClientHeight(); ++step)
                ClickArrow(page->ScrollBar(), true);
            EXPECT_FALSE(OutsideParent(button)) << button->Caption().toStdString();
        }
        kvtest::RenderToPng(main, QStringLiteral("outlook-least-%1-end").arg(p));
        page->ScrollSteps(-100);
        kvtest::RenderToPng(main, QStringLiteral("outlook-least-%1").arg(p));
    }
    kvtest::MouseClick(bar->Pages(1)->Title(), TPoint(20, 10));
    for (TKvSpeedButton* button : {main->KvSpeedButton4, main->KvSpeedButton11}) {
        for (int step = 0; step < 20 && button->BoundsRect().Bottom > bar->Pages(1)->ClientHeight(); ++step)
            ClickArrow(bar->Pages(1)->ScrollBar(), true);
        const int open = main->KvFrameBar1->GetFrameCount();
        kvtest::MouseClick(button, TPoint(button->Width() / 2, button->Height() / 2));
        ASSERT_TRUE(kvtest::WaitFor([&] { return main->KvFrameBar1->GetFrameCount() == open + 1; }))
            << button->Caption().toStdString();
    }
    EXPECT_NE(main->KvFrameBar1->IndexOfCaption(QStringLiteral("跟单查询")), -1);
    EXPECT_NE(main->KvFrameBar1->IndexOfCaption(QStringLiteral("反馈查询")), -1);
}

} // namespace
