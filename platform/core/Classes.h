// Stands in for the class library's root classes: objects, persistent objects that copy with Assign, and components
// that own and free other components.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
    std::string ClassName() const; // the class name of the object as declared
};

// An event without arguments but its sender.
using TNotifyEvent = std::function<void(TObject* sender)>;

// Calls an event's handler when one is set. The call runs on a copy: the handler may free the object that holds the
// event (a button whose click closes its window), and with it the handler's own captures.
template <class Event, class... Args>
void FireEvent(const Event& event, Args&&... args)
{
    if (!event)
        return;
    const Event handler = event;
    handler(std::forward<Args>(args)...);
}

// How text lines up in its rectangle.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TPersistent : public TObject {
public:
    // Copies Source; a kind this class does not know raises Exception ("Cannot assign").
    virtual void Assign(const TPersistent& source);
};

enum TOperation { opInsert, opRemove };

// Bits of TComponent::ComponentState.
enum : unsigned { csLoading = 0x1, csDestroying = 0x8, csDesigning = 0x10 };
using TComponentState = unsigned;

// A component: owned by its owner, which frees it; tells the components that asked when it goes.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int index) const;
    void InsertComponent(TComponent* component); // takes it from its former owner
    void RemoveComponent(TComponent* component);
    void DestroyComponents();                    // frees the owned components, last first

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    TComponentState ComponentState() const { return state_; }
    bool Destroying() const { return state_ & csDestroying; }

    // Asks for Notification(component, opRemove) when the component goes; both ways, as the class library does.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

    // Frees the object once control is back in the event loop at the level where this was called: for objects
    // that close themselves inside their own handlers. Freeing it earlier (by its owner) cancels the request.
    void Release();

    // After the owner's construction is complete (stored forms call it on every component before the first show).
    virtual void Loaded();
    // Runs once the most derived constructor is done; objects made with Create<T>() get it.
    virtual void AfterConstruction() {}

    int Tag = 0;

protected:
    // A component of the owner (or one that asked through FreeNotification) is inserted or removed.
    virtual void Notification(TComponent* component, TOperation operation);
    void SetComponentState(TComponentState state) { state_ = state; }
    // The first steps of destruction: marks this and its components destroying, tells the components that asked
    // and frees the owned components. Classes whose members their components touch call it first in their
    // destructor; the base destructor does it otherwise.
    void BeginDestruction();

private:
    void MarkDestroying();

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    QString name_;
    TComponentState state_ = 0;
    bool begunDestruction_ = false;
};

// Points a component's reference at Value, moving Self's free notification from the component it held to the new one,
// so that Self's Notification hears when the referenced component goes. False when it already held Value.
template <class T>
bool SetComponentReference(TComponent* self, T*& reference, T* value)
{
    if (value == reference)
        return false;
    if (reference)
        reference->RemoveFreeNotification(self);
    reference = value;
    if (value)
        value->FreeNotification(self);
    return true;
}

class TCollection;

// An item of a collection; the collection owns it.
class TCollectionItem : public TPersistent {
public:
    explicit TCollectionItem(TCollection* collection) : collection_(collection) {}
    TCollection* Collection() const { return collection_; }
    int Index() const; // -1 when the item is in no collection
    // The name the item is shown by: its class name unless a descendant says otherwise.
    virtual QString DisplayName() const;

protected:
    // Tells the collection that this item changed, or (AllItems) that every item must be looked at again.
    void Changed(bool allItems);

private:
    TCollection* collection_;
};

// Makes an item of the collection's item class.
using TCollectionItemClass = std::function<std::unique_ptr<TCollectionItem>(TCollection* collection)>;

// An ordered list of items of one class that tells its owner of changes through Update.
class TCollection : public TPersistent {
public:
    explicit TCollection(TCollectionItemClass itemClass);
    ~TCollection() override;

    int Count() const { return int(items_.size()); }
    TCollectionItem* Items(int index) const; // nullptr outside the list
    TCollectionItem* Add();                   // a new item of the item class at the end
    void Delete(int index);
    void Clear();
    // Changes between the two are told once, as a change of the whole collection, at the last EndUpdate.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    // Replaces the items by copies of Source's (each item assigned from its counterpart).
    void Assign(const TPersistent& source) override;
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    // Item changed; nullptr: the collection as a whole changed (items added, removed or all to be looked at).
    virtual void Update(TCollectionItem* item) { (void)item; }
    void Changed();

private:
    friend class TCollectionItem;

    TCollectionItemClass itemClass_;
    std::vector<std::unique_ptr<TCollectionItem>> items_;
    int updateCount_ = 0;
};

// Makes an object and runs its AfterConstruction (the class library's constructor sequence).
template <class T, class... Args>
T* Create(Args&&... args)
{
    T* object = new T(std::forward<Args>(args)...);
    object->AfterConstruction();
    return object;
}
