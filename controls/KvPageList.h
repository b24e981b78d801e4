// The ordered pages of a container of which one, the active page, is shown: what the notebook list and the tabbed
// page control share.
#pragma once

#include <QPointer>
#include <algorithm>
#include <vector>

#include "Controls.h"

// Gives the focus to the first control inside Parent that takes it in tab order (depth first, in child order).
inline bool FocusFirstControl(TWinControl* parent)
{
    for (TControl* child : parent->ControlList()) {
        auto* win = dynamic_cast<TWinControl*>(child);
        if (!win || !win->Visible() || !win->Enabled())
            continue;
        if (win->TabStop() && win->CanFocus()) {
            win->SetFocus();
            return true;
        }
        if (FocusFirstControl(win))
            return true;
    }
    return false;
}

template <class Page>
class TKvPageList {
public:
    int Count() const { return int(pages_.size()); }
    Page* Item(int index) const { return index >= 0 && index < Count() ? pages_[size_t(index)] : nullptr; }
    int IndexOf(const Page* page) const
    {
        const auto it = std::find(pages_.begin(), pages_.end(), page);
        return it == pages_.end() ? -1 : int(it - pages_.begin());
    }
    bool Contains(const Page* page) const { return IndexOf(page) >= 0; }
    Page* Active() const { return active_; }
    int ActiveIndex() const { return IndexOf(active_); }

    void Append(Page* page) { pages_.push_back(page); }
    // Drops the page; when it was the active one no page is active.
    void Remove(Page* page)
    {
        pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
        if (active_ == page)
            active_ = nullptr;
    }
    void Move(Page* page, int index)
    {
        const int from = IndexOf(page);
        if (from < 0 || index < 0 || index >= Count() || from == index)
            return;
        pages_.erase(pages_.begin() + from);
        pages_.insert(pages_.begin() + index, page);
    }

    // Hides the active page and shows Page in front, with the focus on its first control; nullptr leaves none
    // shown. True when a page became active.
    bool Activate(Page* page)
    {
        if (page == active_)
            return false;
        if (active_)
            active_->Hide();
        active_ = page;
        if (!page)
            return false;
        QPointer<Page> guard(page);
        page->Show();
        page->BringToFront();
        if (guard)
            FocusFirstControl(page);
        return guard == page;
    }

private:
    std::vector<Page*> pages_;
    Page* active_ = nullptr;
};
