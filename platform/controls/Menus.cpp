#include "Menus.h"

#include <algorithm>

// ---- TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem()
{
    // The children go first, while this item can still take their leaving; then this item leaves its parent.
    Clear();
    if (parent_)
        parent_->Remove(this);
}

TMenuItem* TMenuItem::Items(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)] : nullptr;
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : int(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item)
{
    if (!item || item == this || item->parent_ == this)
        return;
    if (item->parent_)
        item->parent_->Remove(item);
    items_.push_back(item);
    item->parent_ = this;
}

void TMenuItem::Remove(TMenuItem* item)
{
    const auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    items_.erase(it);
    item->parent_ = nullptr;
}

void TMenuItem::Clear()
{
    while (!items_.empty())
        delete items_.back(); // its destructor takes it out of the list
}

void TMenuItem::Click() { FireEvent(OnClick, this); }

// ---- TMainMenu

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)) {}

TMainMenu::~TMainMenu()
{
    // Whoever asked hears of the menu's going while its items still exist.
    BeginDestruction();
}

TMenuItem* TMainMenu::AddItem(TMenuItem* parent, const QString& name, const QString& caption, TNotifyEvent onClick)
{
    auto* item = new TMenuItem(this);
    item->SetName(name);
    item->SetCaption(caption);
    item->OnClick = std::move(onClick);
    parent->Add(item);
    return item;
}

TMenuItem* TMainMenu::Find(const QString& name) const
{
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* item = dynamic_cast<TMenuItem*>(Components(i)); item && item->Name() == name)
            return item;
    return nullptr;
}
