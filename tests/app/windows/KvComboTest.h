// A skinned combo box's list used as a user does: pressed on the box's button, which opens the list, dragged onto an
// item's row and let go there.
#pragma once

#include <gtest/gtest.h>

#include "KvControlsTest.h"
#include "KvSkinCombobox.h"

namespace kvtest {

inline void PressTheListOpen(TKvSkinCombobox* box)
{
    const TPoint button(box->Width() - 5, box->Height() / 2);
    MouseMove(box, button - TPoint(1, 0));
    MouseMove(box, button);
    MousePress(box, button);
    ASSERT_TRUE(box->List()->Visible());
}

// The item must be in view in the open list.
inline void ReleaseOnItem(TKvSkinCombobox* box, int index)
{
    const int row = index - box->List()->TopRow();
    ASSERT_GE(row, 0);
    ASSERT_LT(static_cast<std::size_t>(row), box->List()->RowRects().size()) << "item " << index << " is out of view";
    const TRect rect = box->List()->RowRects().at(static_cast<std::size_t>(row));
    const TPoint onRow(rect.Left + 5, rect.Top + rect.Height() / 2);
    MouseMove(box->List(), onRow - TPoint(0, 1));
    MouseMove(box->List(), onRow);
    MouseRelease(box->List(), onRow);
    EXPECT_FALSE(box->List()->Visible());
}

} // namespace kvtest
