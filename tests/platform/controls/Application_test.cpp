// The application's life: Run shows the main form and loops until the main form closes. In a program of its own,
// since an ended application runs no more modal loops.
#include <QTimer>
#include <gtest/gtest.h>

#include "KvControlsTest.h"

namespace {

TEST(Application, RunShowsTheMainFormAndClosingItEndsTheLoop)
{
    TForm* form = nullptr;
    Application->CreateForm(form);
    EXPECT_EQ(Application->MainForm(), form);
    bool shownInLoop = false;
    QTimer::singleShot(0, [&] {
        shownInLoop = form->Visible();
        form->Close();
    });
    Application->Run();
    EXPECT_TRUE(shownInLoop);
    EXPECT_TRUE(Application->Terminated());
    delete form;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(Application, RunWithoutAMainFormReturnsAtOnce)
{
    ASSERT_EQ(Application->MainForm(), nullptr);
    Application->Run();
    SUCCEED();
}

} // namespace
