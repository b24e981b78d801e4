// The fixture of the grid tests: a keyed copy of the ready-made database, a query of its takings ("KVT1_ZW") by ID
// behind a data source, counting the query's scrolls, and a form of the test's own holding a grid of the given class.
// Link kvplatform_grid (or a library above it) and Qt6::Test.
#pragma once

#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "KvControlsTest.h"
#include "KvTestConnection.h"

#include "DBGridEh.h"
#include "UniQuery.h"

namespace kvtest {

template <class Grid>
class TakingsGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenDatabase(db, folder);
        query.SQL.Add("select * from KVT1_ZW");
        query.SQL.Add("order by ID");
        source.SetDataSet(&query);
        query.AfterScroll = [this](TDataSet&) { ++afterScrolls; };
    }

    // A form at FormBounds with the grid at GridBounds on it, not yet shown: the test adds the columns first.
    void MakeGrid(const TRect& formBounds, const TRect& gridBounds)
    {
        form = MakeForm(formBounds);
        grid = new Grid(form.get());
        grid->SetBoundsRect(gridBounds);
        grid->SetParent(form.get());
    }
    void ShowForm()
    {
        form->Show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), WaitLimitMs()));
    }

    // Rows "S0" .. of 2010-05-01 with amounts 10 + k, every other one not handed in.
    void AddRows(int count)
    {
        db.ExecuteDirect("begin");
        for (int k = 0; k < count; ++k)
            db.ExecuteDirect("insert into KVT1_ZW (Source, ZwDate, Je, GiveToComp) values (?, ?, ?, ?)",
                             {"S" + std::to_string(k), std::string("2010-05-01 00:00:00"), 10.0 + k,
                              std::int64_t(k % 2)});
        db.ExecuteDirect("commit");
    }
    // Adds the rows, opens the query and binds the grid to it; the scrolls are counted from here.
    void Open(int rows)
    {
        AddRows(rows);
        query.Open();
        grid->SetDataSource(&source);
        afterScrolls = 0;
    }

    DatabaseFolder folder;
    TUniConnection db;
    TUniQuery query{db};
    TDataSource source;
    std::unique_ptr<TForm> form;
    Grid* grid = nullptr;
    int afterScrolls = 0;
};

}  // namespace kvtest
