// A tab-less page container: a skinned panel (TKvNoteBookList) holding windowed pages (TKvNoteBook) of which one,
// the active notebook, is shown; windows switch them in code.
#pragma once

#include "Exception.h"
#include "KvPageList.h"
#include "KvStdSkinControl.h"

class TKvNoteBookList;

// A page of a notebook list, painted in the skin's client colour. The mouse over its own surface goes to the list
// beneath; its controls keep theirs.
class TKvNoteBook : public TCustomControl {
public:
    explicit TKvNoteBook(TComponent* owner);
    ~TKvNoteBook() override;

    // Its position in the list; a value outside the list raises EListError. Without a list it is ignored.
    int NoteBookIndex() const;
    void SetNoteBookIndex(int value);
    int BorderWidth() const { return borderWidth_; } // the client inset on every side
    void SetBorderWidth(int value);
    TKvNoteBookList* NoteBookList() const { return list_; }
    // Leaves the old list and joins the new one, which activates it.
    void SetNoteBookList(TKvNoteBookList* list);

protected:
    void WndProc(TMessage& message) override;
    void AdjustClientRect(TRect& rect) override;
    void EraseBackground(TCanvas&) override {}
    void Paint() override;
    void Resize() override;

private:
    friend class TKvNoteBookList;

    TKvNoteBookList* list_ = nullptr;
    int borderWidth_ = 0;
};

class TKvNoteBookList : public TKvPanel {
public:
    explicit TKvNoteBookList(TComponent* owner);
    ~TKvNoteBookList() override;

    TKvNoteBook* ActiveNoteBook() const { return pages_.Active(); }
    // Hides the active notebook and shows this one; a notebook of another list is ignored.
    void SetActiveNoteBook(TKvNoteBook* notebook);
    int ActiveIndex() const { return pages_.ActiveIndex(); } // -1 when none
    void SetActiveIndex(int index);                         // outside the list: none active
    int Count() const { return pages_.Count(); }
    TKvNoteBook* NoteBook(int index) const { return pages_.Item(index); }

    // Appends the notebook, makes the list its parent and activates it.
    void InsertNoteBook(TKvNoteBook* notebook);
    // Drops the notebook; when it was the active one, the first notebook becomes active.
    void RemoveNoteBook(TKvNoteBook* notebook);
    bool SelectFirstNoteBook();
    bool SelectNextNoteBook();
    void FreeAllNoteBooks(); // the last first
    void SetChildOrder(TKvNoteBook* child, int order) { child->SetNoteBookIndex(order); }
    // A control to be shown: when it is one of the notebooks it becomes the active one.
    void ShowControl(TControl* control);

    TNotifyEvent OnNoteBookChanged;

protected:
    void SkinChanged() override;

private:
    friend class TKvNoteBook;
    TKvPageList<TKvNoteBook> pages_;
};
