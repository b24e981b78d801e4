// What the tests of message boxes share: texts with a line no word break can shorten; a box driven while it shows
// modally; and on a real X server (the test's own Xvfb) where the X server has a window and its keys, a box that
// lies inside the screen with its buttons, and its scrolling text read to the last line with the X server's keys.
// Include after KvControlsTest.h.
#pragma once

#include <QApplication>
#include <QRect>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KvMsgDlgs.h"
#include "KvXdo.h"

namespace kvtest {

// Texts with a line no word break can shorten: a path of 600 characters without a blank (its file name alone
// longer than half a screen), and an address of 300 in a sentence.
struct LineWithoutBreaks {
    const char* name;
    QString text;
};
inline std::vector<LineWithoutBreaks> LinesWithoutBreaks()
{
    QString path = QStringLiteral("/home/lisi/Documents/");
    while (path.size() < 600)
        path += QStringLiteral("Quarterly_Report_2026_Q3_final.");
    path.truncate(596);
    path += QStringLiteral(".doc");
    QString local;
    while (local.size() < 280)
        local += QStringLiteral("sales.department.");
    local.truncate(280);
    const QString address = local + QStringLiteral("@example.com");
    return {{"path", path},
            {"address", QStringLiteral("邮箱地址 ") + address + QStringLiteral(" 已经创建相应的账户！")}};
}

// Calls Show, which shows a message box modally, while Act drives the box once it shows; false when no box came. A
// check of Act that fails ends the box, so Show returns and the test goes on to its end.
inline bool DriveBox(const std::function<void(TMsgForm*)>& act, const std::function<void()>& show)
{
    QTimer timer;
    timer.setInterval(5);
    bool acted = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = dynamic_cast<TMsgForm*>(QApplication::activeModalWidget());
        if (acted || !box || !box->isVisible())
            return;
        acted = true;
        EndModalOnFatalFailure guard(box);
        act(box);
    });
    timer.start();
    show();
    return acted;
}

// Waits until the form's window has the X server's keyboard focus.
inline bool HasTheXKeys(const XDisplay& x, QWidget* form)
{
    const std::string window = std::to_string(form->winId());
    std::string focused;
    const bool has = WaitFor([&] { return (focused = x.FocusedWindow()) == window; });
    EXPECT_TRUE(has) << "the X focus is on " << focused << ", not on " << window;
    return has;
}

// A control of a form where it is on the screen.
inline QRect OnScreen(const TControl* control)
{
    const TRect r = control->BoundsRect();
    return QRect(control->Parent()->mapToGlobal(QPoint(r.Left, r.Top)), QSize(r.Width(), r.Height()));
}

// The box, as the X server has it, and its buttons lie inside the screen.
inline void ExpectBoxInsideTheScreen(const XDisplay& x, TMsgForm* box, const QRect& screen)
{
    XWindowGeometry g;
    const std::string window = std::to_string(box->winId());
    EXPECT_TRUE(WaitFor([&] {
        g = x.Geometry(window);
        return QSize(g.width, g.height) == box->size() && QPoint(g.x, g.y) == box->mapToGlobal(QPoint(0, 0));
    })) << g.x << "," << g.y << " " << g.width << "x" << g.height;
    EXPECT_TRUE(screen.contains(QRect(g.x, g.y, g.width, g.height)))
        << g.x << "," << g.y << " " << g.width << "x" << g.height;
    for (int b = mbYes; b <= mbHelp; ++b) {
        if (TKvSpeedButton* button = box->Button(TMsgDlgBtn(b))) {
            EXPECT_TRUE(screen.contains(OnScreen(button))) << button->Name().toStdString();
        }
    }
}

// The box's text scrolls: it shows its first lines with more below, and End, pressed on the X server, shows the last.
inline void ScrollToTheLastLineByKeys(const XDisplay& x, TMsgForm* box)
{
    ASSERT_NE(box->Scroller(), nullptr) << "the text scrolls";
    TKvSkinMemo* memo = box->Scroller()->Memo();
    ASSERT_TRUE(WaitFor([memo] { return memo->hasFocus(); })) << "the text has the keys";
    const TScrollInfo first = memo->GetScrollInfo(SB_VERT);
    EXPECT_EQ(first.nPos, 0);
    EXPECT_LE(first.nPage, first.nMax) << "more lines below";
    EXPECT_TRUE(box->Scroller()->VScrollBar()->Visible());
    x.Key("End");
    EXPECT_TRUE(WaitFor([memo] {
        const TScrollInfo now = memo->GetScrollInfo(SB_VERT);
        return now.nPos > 0 && now.nPos + now.nPage > now.nMax;
    })) << "End shows the last line";
}

} // namespace kvtest
