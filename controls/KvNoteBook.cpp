/*
 * Implements the notebook pages and the list that holds them. A page joins a list through
 * SetNoteBookList, which calls InsertNoteBook, and leaves through RemoveNoteBook, called from its
 * destructor or from a change of list, so the page's list_ and the list's pages_ stay paired.
 * pages_.Activate decides which page is active and reports whether that changed, which gates
 * OnNoteBookChanged. The list's destructor marks itself destroying before freeing its pages, so a
 * leaving active page selects no replacement.
 */
#include "KvNoteBook.h"


// ---- TKvNoteBook

TKvNoteBook::TKvNoteBook(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csOpaque | csDoubleClicks |
                    csNoDesignVisible | csReplicatable);
    DoubleBuffered = true;
    SetVisible(false);
    SetBounds(Left(), Top(), 20, Height());
    SetAlign(alClient);
    SetTabStop(false);
}

TKvNoteBook::~TKvNoteBook()
{
    // Unlinks the page so the list keeps no pointer to a deleted page.
    if (list_)
        list_->RemoveNoteBook(this);
}

int TKvNoteBook::NoteBookIndex() const { return list_ ? list_->pages_.IndexOf(this) : -1; }

void TKvNoteBook::SetNoteBookIndex(int value)
{
    if (!list_)
        return;
    // With 3 pages last is 2, so 3 or -1 raise EListError; an empty list gives last -1, so every
    // value raises.
    const int last = list_->Count() - 1;
    if (value < 0 || value > last)
        throw EListError(QStringLiteral("%1 is an invalid NoteBookIndex value. NoteBookIndex must be between 0 and %2")
                             .arg(value)
                             .arg(last)
                             .toStdString());
    list_->pages_.Move(this, value);
    Invalidate();
}

void TKvNoteBook::SetBorderWidth(int value)
{
    if (value == borderWidth_)
        return;
    borderWidth_ = value;
    // Realign runs AdjustClientRect again, so child controls take the new inset.
    Realign();
    Invalidate();
}

void TKvNoteBook::SetNoteBookList(TKvNoteBookList* list)
{
    // The same list again does nothing, so the page is not appended twice or reactivated.
    if (list == list_)
        return;
    if (list_)
        list_->RemoveNoteBook(this);
    list_ = list;
    if (list)
        list->InsertNoteBook(this);
}

void TKvNoteBook::WndProc(TMessage& message)
{
    if (message.Msg == WM_NCHITTEST) {
        // The page's own surface hit-tests as transparent, so the mouse goes to the window
        // beneath; child controls answer their own hit tests.
        message.Result = HTTRANSPARENT;
        return;
    }
    TCustomControl::WndProc(message);
}

// Example: border 4 on a 100x80 client gives the rectangle (4,4)-(96,76).
void TKvNoteBook::AdjustClientRect(TRect& rect) { rect = rect.Inflate(-borderWidth_, -borderWidth_); }

void TKvNoteBook::Paint()
{
    TCanvas& canvas = Canvas();
    // Without a skin manager a fixed light colour is used.
    canvas.Brush = {SkinManagers ? SkinManagers->GetClientColor() : RGB(240, 248, 253), bsSolid};
    canvas.FillRect(Rect(0, 0, Width(), Height()));
}

void TKvNoteBook::Resize()
{
    if (Destroying())
        return;
    TCustomControl::Resize();
    Invalidate();
}

// ---- TKvNoteBookList

TKvNoteBookList::TKvNoteBookList(TComponent* owner) : TKvPanel(owner)
{
    SetBounds(Left(), Top(), 80, 80);
    SetControlStyle(csDoubleClicks);
}

TKvNoteBookList::~TKvNoteBookList()
{
    // Marked as going first: notebooks that leave now activate no other one.
    BeginDestruction();
    // Each delete runs the page destructor, which calls RemoveNoteBook and shrinks Count, so the
    // loop ends.
    FreeAllNoteBooks();
}

void TKvNoteBookList::SetActiveNoteBook(TKvNoteBook* notebook)
{
    // A nullptr passes this check and goes to Activate.
    if (notebook && notebook->list_ != this)
        return;
    if (pages_.Activate(notebook))
        FireEvent(OnNoteBookChanged, this);
}

void TKvNoteBookList::SetActiveIndex(int index) { SetActiveNoteBook(pages_.Item(index)); }

void TKvNoteBookList::InsertNoteBook(TKvNoteBook* notebook)
{
    pages_.Append(notebook);
    // list_ must be set before SetActiveNoteBook, whose ownership check would otherwise ignore the
    // page.
    notebook->list_ = this;
    notebook->SetParent(this);
    SetActiveNoteBook(notebook);
}

void TKvNoteBookList::RemoveNoteBook(TKvNoteBook* notebook)
{
    // Read before Remove, which would stop the page from being the active one.
    const bool wasActive = pages_.Active() == notebook;
    notebook->list_ = nullptr;
    pages_.Remove(notebook);
    if (wasActive && !Destroying())
        SelectFirstNoteBook();
}

bool TKvNoteBookList::SelectFirstNoteBook()
{
    if (Count() == 0)
        return false;
    SetActiveNoteBook(pages_.Item(0));
    return true;
}

bool TKvNoteBookList::SelectNextNoteBook()
{
    const int index = pages_.ActiveIndex();
    // Example: with 3 pages and index 2 it returns false; with none active, index -1 selects page
    // 0; an empty list gives -1 >= -1 and returns false.
    if (index >= Count() - 1)
        return false;
    SetActiveNoteBook(pages_.Item(index + 1));
    return true;
}

void TKvNoteBookList::FreeAllNoteBooks()
{
    // Deletes from the end; each destructor takes its page out of pages_.
    while (Count() > 0)
        delete pages_.Item(Count() - 1);
}

void TKvNoteBookList::ShowControl(TControl* control)
{
    for (int i = 0; i < Count(); ++i)
        if (pages_.Item(i) == control)
            SetActiveNoteBook(pages_.Item(i));
}

void TKvNoteBookList::SkinChanged()
{
    TKvPanel::SkinChanged();
    // Repaints the active page so it picks up the new client colour.
    if (TKvNoteBook* active = pages_.Active())
        active->Invalidate();
}
