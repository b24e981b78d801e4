// Stands in for the class library's menus unit: the main menu component and its items (caption, click handler,
// children, visibility) as the skinned menu bar reads them. Nothing shows the platform's own menu bar here.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "Classes.h"

// A menu item: a caption, a click handler and child items. An item frees its children; an item freed by its owner
// leaves its parent first.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }

    TMenuItem* Parent() const { return parent_; }
    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int index) const; // nullptr outside 0 .. Count - 1
    int IndexOf(const TMenuItem* item) const;
    void Add(TMenuItem* item);    // appends it, taking it from its former parent
    void Remove(TMenuItem* item); // takes it out without freeing it
    void Clear();                 // frees every child, the last first

    virtual void Click(); // fires OnClick with the item as Sender
    TNotifyEvent OnClick;

private:
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
    QString caption_;
    bool visible_ = true;
};

// The main menu component of a form: a root item whose children are the menus of the bar.
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;

    TMenuItem* Items() const { return items_.get(); }
    // A named item it owns, appended to Parent; Find answers the item it owns by that name, or nullptr.
    TMenuItem* AddItem(TMenuItem* parent, const QString& name, const QString& caption, TNotifyEvent onClick = {});
    TMenuItem* Find(const QString& name) const;

private:
    std::unique_ptr<TMenuItem> items_;
};
