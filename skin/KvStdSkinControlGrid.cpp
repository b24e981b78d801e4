// The skinned data grid and the panel that holds it.
#include <QPointer>
#include <QScopeGuard>
#include <memory>

#include "KvStdSkinControl.h"

// ---- TKvDbGrid

TKvDbGrid::TKvDbGrid(TComponent* owner)
    : TDBGridEh(owner), vertBar_(new TKvLessScrollBar(this)), horzBar_(new TKvLessScrollBar(this))
{
    // The grid draws no border of its own.
    SetBorderStyle(bsNone);
    for (TKvLessScrollBar* bar : {vertBar_, horzBar_}) {
        // Both bars start hidden; the update methods show them once there is something to scroll.
        bar->SetVisible(false);
        // Both bars share one handler, which tells them apart by the sender.
        bar->OnChange = [this](TObject* sender) { ScrollBarChange(sender); };
    }
}

// The bars stand on the parent, which lays out again when they go: they go while the grid is whole.
TKvDbGrid::~TKvDbGrid()
{
    // The members are nulled first, so HasDataSet, SetParent and UpdateHorzRange see no bars while
    // the unique_ptrs delete them at the end of the body.
    std::unique_ptr<TKvLessScrollBar> vert(vertBar_), horz(horzBar_);
    vertBar_ = horzBar_ = nullptr;
}

void TKvDbGrid::SetParent(TWinControl* parent)
{
    TDBGridEh::SetParent(parent);
    if (!parent || !vertBar_)
        return;
    vertBar_->SetParent(parent);
    vertBar_->SetKind(sbVertical);
    // The vertical bar is 16 wide, and the bars are aligned right and bottom on the grid's parent.
    vertBar_->SetWidth(16);
    vertBar_->SetAlign(alRight);
    horzBar_->SetParent(parent);
    horzBar_->SetKind(sbHorizontal);
    horzBar_->SetAlign(alBottom);
}

bool TKvDbGrid::HasDataSet() const { return vertBar_ && DataSource() && DataSource()->DataSet(); }

// A change that leaves things as they are sets no flag: it would swallow the next real update.
void TKvDbGrid::ScrollBarChange(TObject* sender)
{
    QPointer<TKvDbGrid> guard(this);
    if (!sender)
        return;
    if (sender == vertBar_) {
        TDataSet* dataSet = DataSet();
        if (!dataSet || vertBar_->Position() == dataSet->RecNo())
            return;
        vertFromBar_ = true;
        // The guard clears the flag after the call even if it throws. It is skipped when the grid
        // was destroyed during the call.
        const auto done = qScopeGuard([&] {
            if (guard)
                vertFromBar_ = false;
        });
        // If this leads to UpdateVertScrollBar, the flag keeps it from writing the position back
        // to the bar.
        dataSet->SetRecNo(vertBar_->Position());
    } else if (sender == horzBar_) {
        if (horzBar_->Position() == HorzOffset())
            return;
        horzFromBar_ = true;
        const auto done = qScopeGuard([&] {
            if (guard)
                horzFromBar_ = false;
        });
        ScrollHorzTo(horzBar_->Position());
    }
}

void TKvDbGrid::UpdateVertScrollBar()
{
    TDBGridEh::UpdateVertScrollBar();
    if (!HasDataSet())
        return;
    if (vertFromBar_) {
        vertFromBar_ = false;
        return;
    }
    const TDataSet* dataSet = DataSource()->DataSet();
    const int count = dataSet->RecordCount(), rows = VisibleRowCount();
    // The range is 1 to count + rows - 1, with a page of rows. For example 100 records and 20 rows
    // give 1 to 119, page 20.
    vertBar_->SetParams(1, count + rows - 1, dataSet->RecNo(), rows);
    // count + rows - 1 >= rows reduces to count >= 1, so the bar shows whenever there is a record.
    vertBar_->SetVisible(count + rows - 1 >= rows);
}

void TKvDbGrid::UpdateHorzScrollBar()
{
    if (!HasDataSet())
        return;
    if (horzFromBar_) {
        horzFromBar_ = false;
        return;
    }
    UpdateHorzRange();
}

void TKvDbGrid::UpdateHorzRange()
{
    if (!horzBar_)
        return;
    const int total = ScrollableWidth();
    const int maxOffset = total - PageWidth();
    // When the columns shrank and the offset lies past the end, it is pulled back to total - page,
    // never below 0.
    if (maxOffset < HorzOffset())
        ScrollHorzTo(std::max(0, maxOffset));
    const int page = std::max(0, PageWidth());
    // For example total 800 and page 600 give a range of 0 to 799 with page 600.
    if (total - 1 >= page) {
        horzBar_->SetParams(0, total - 1, HorzOffset(), page);
        horzBar_->SetVisible(true);
    } else {
        horzBar_->SetVisible(false);
    }
}

// ---- TKvDbGridEh

TKvDbGridEh::TKvDbGridEh(TComponent* owner) : TKvPanel(owner), grid_(new TKvDbGrid(this)) { DoubleBuffered = true; }

void TKvDbGridEh::SetParent(TWinControl* parent)
{
    TKvPanel::SetParent(parent);
    if (!parent)
        return;
    grid_->SetParent(this);
    grid_->SetAlign(alClient);
}
