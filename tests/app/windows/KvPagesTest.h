// What the tests of the pages share: the program's window tests' folder and modal script, a window that holds a page
// as the main window's client area does, the user's ways into edits, combo boxes, grids and tool bars, and small
// readers of the database through a connection of the test's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FrmBase2.h"
#include "KvAppWindowsTest.h"
#include "KvEdits.h"
#include "KvSkinCombobox.h"
#include "KvSpeedButton.h"
#include "KvStdSkinControl.h"
#include "KvTestConnection.h"
#include "KvToolBar.h"

namespace kvtest {

// A tool bar's button as the mouse clicks it.
inline void ClickToolButton(TKvToolBar* bar, int index)
{
    const TRect r = bar->Buttons().GetItem(index)->ButtonRect;
    MouseClick(bar, TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
}

// Types into an edit as the user does: a click into it, End, then the keys.
inline void TypeInto(TKvCustomEdit* edit, const QString& text)
{
    MouseClick(edit, TPoint(edit->Width() - 4, edit->Height() / 2));
    Key(edit->window(), Qt::Key_End);
    Type(edit->window(), text);
}

// Types over an edit's text as the user does: a click into it, End, Shift+Home to select the text, then the keys.
inline void ReplaceText(TKvCustomEdit* edit, const QString& text)
{
    MouseClick(edit, TPoint(edit->Width() - 4, edit->Height() / 2));
    Key(edit->window(), Qt::Key_End);
    Key(edit->window(), Qt::Key_Home, Qt::ShiftModifier);
    Type(edit->window(), text);
}

inline void TypeInto(TKvMemo* memo, const QString& text)
{
    MouseClick(memo->Memo(), TPoint(10, 10));
    Key(memo->window(), Qt::Key_End, Qt::ControlModifier);
    Type(memo->window(), text);
}

// Chooses an item of a combo box with the mouse: its button, then the row of the list.
inline void ChooseItem(TKvSkinCombobox* box, int index)
{
    const TRect b = box->ButtonRect();
    MouseClick(box, TPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2));
    ASSERT_TRUE(box->List()->Visible());
    const int itemHeight = box->List()->ItemHeight();
    const TPoint row(30, 1 + (index - box->List()->TopRow()) * itemHeight + itemHeight / 2);
    MouseMove(box->List(), row);
    MouseClick(box->List(), row);
    ASSERT_EQ(box->GetItemIndex(), index);
}

inline void Click(TControl* button) { MouseClick(button, TPoint(button->Width() / 2, button->Height() / 2)); }

// Clicks the first cell of a grid's row (1-based record number among the rows in view).
inline void ClickGridRow(TKvDbGridEh* panel, int recNo)
{
    TDBGridEh* grid = panel->GetGrid();
    const TRect cell = grid->CellRect(0, recNo);
    ASSERT_FALSE(cell.IsEmpty()) << "row " << recNo << " not in view";
    MouseClick(grid, TPoint(cell.Left + 5, cell.Top + 3));
}

// A program folder of the test's own with the data module open on it, and a window whose client area holds pages.
class PagesTest : public AppWindows {
protected:
    void SetUp() override
    {
        AppWindows::SetUp();
        window = Create<TFormBase2>(nullptr);
        window->SetBounds(20, 20, 760, 540);
        window->SetCaption(QStringLiteral("Quillmate"));
    }
    void TearDown() override
    {
        delete window;
        Pump(5);
        AppWindows::TearDown();
    }

    // Makes the page as the page factory does, shows the window and lets it lay out.
    template <class Page>
    Page* Open(const QString& caption)
    {
        auto* page = new Page(window->KvFormClient1);
        page->SetParent(window->KvFormClient1);
        page->SetCaption(caption);
        window->Show();
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window, kvtest::WaitLimitMs());
        Pump(10);
        return page;
    }

    // Runs a statement through a connection of the test's own.
    void Exec(const std::string& sql, const std::vector<SqlValue>& values = {})
    {
        Own().ExecuteDirect(sql, values);
    }
    // The rows of a query as texts ("<null>" for NULL).
    std::vector<std::vector<std::string>> Rows(const std::string& sql, const std::vector<SqlValue>& values = {})
    {
        TLiteStatement s(Own(), sql);
        s.BindAll(values);
        std::vector<std::vector<std::string>> rows;
        while (s.Step()) {
            std::vector<std::string> row;
            for (int i = 0; i < s.ColumnCount(); ++i)
                row.push_back(Text(s.Column(i)));
            rows.push_back(row);
        }
        return rows;
    }
    static std::string Text(const SqlValue& v)
    {
        if (auto s = std::get_if<std::string>(&v))
            return *s;
        if (auto i = std::get_if<std::int64_t>(&v))
            return std::to_string(*i);
        if (auto d = std::get_if<double>(&v))
            return std::to_string(*d);
        return "<null>";
    }

    TLiteConnection& Own()
    {
        if (!own_) {
            own_ = std::make_unique<TLiteConnection>();
            ConnectDirect(*own_, db);
        }
        return *own_;
    }

    TFormBase2* window = nullptr;

private:
    std::unique_ptr<TLiteConnection> own_;
};

} // namespace kvtest
