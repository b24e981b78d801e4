/*
 * Builds the root object model: runtime class names, an Assign that refuses by default, components
 * that own and free other components, and item collections that report changes to their owner. A
 * component's owner keeps it in components_, and its destructor walks the state change, free
 * notifications and freeing of owned components in a fixed order. Free notifications are stored on
 * both sides, so either party's destruction or Notification(opRemove) removes both links. Release
 * defers a delete to Qt's event loop, using a shared pending set so that a component freed first
 * is not freed again. TCollection owns its items and reports changes through Update unless an
 * update count is open.
 */
#include "Classes.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <set>
#include <typeinfo>

#include "Exception.h"

std::string TObject::ClassName() const
{
    // typeid on *this gives the dynamic type, so a derived object reports its own class name.
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle returns malloc'ed memory, hence std::free as deleter; a failed demangle
    // (status != 0) falls back to the raw mangled name.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

void TPersistent::Assign(const TPersistent&) { throw Exception("Cannot assign"); }

namespace {

// Components waiting for their deferred free; a component freed earlier leaves the set and is not freed twice.
std::set<TComponent*>& PendingReleases()
{
    static std::set<TComponent*> pending;
    return pending;
}

// Frees one released component when Qt's deferred deletion reaches it.
class ReleaseReaper : public QObject {
public:
    explicit ReleaseReaper(TComponent* component) : component_(component) {}
    ~ReleaseReaper() override
    {
        // erase returns 1 only while the component is still pending; the component's destructor
        // erases itself, so a component already freed by its owner is not deleted here.
        if (PendingReleases().erase(component_))
            delete component_;
    }

private:
    TComponent* component_;
};

void EraseFrom(std::vector<TComponent*>& list, TComponent* component)
{
    list.erase(std::remove(list.begin(), list.end(), component), list.end());
}

} // namespace

TComponent::TComponent(TComponent* owner)
{
    // The owner's opInsert Notification receives this object while it is still in its base
    // constructor.
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // A no-op when a derived destructor already called it.
    BeginDestruction();
    // Stops a queued ReleaseReaper from deleting this object a second time.
    PendingReleases().erase(this);
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::MarkDestroying()
{
    // The flag stops the recursion at a subtree that is already marked.
    if (state_ & csDestroying)
        return;
    state_ |= csDestroying;
    for (TComponent* component : components_)
        component->MarkDestroying();
}

void TComponent::BeginDestruction()
{
    if (begunDestruction_)
        return;
    begunDestruction_ = true;
    MarkDestroying();
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        // Popped before notifying, so the other side's Notification, whose RemoveFreeNotification
        // edits this list, cannot disturb the loop.
        freeNotifies_.pop_back();
        EraseFrom(other->freeNotifies_, this);
        other->Notification(this, opRemove);
    }
    DestroyComponents();
}

TComponent* TComponent::Components(int index) const
{
    return index >= 0 && index < ComponentCount() ? components_[size_t(index)] : nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    // Inserting into the current owner does nothing, so no duplicate entry and no second opInsert.
    if (!component || component->owner_ == this)
        return;
    if (component->owner_)
        component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    if (!component || component->owner_ != this)
        return;
    // Notification runs while the component is still listed and still owned by this.
    Notification(component, opRemove);
    EraseFrom(components_, component);
    component->owner_ = nullptr;
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* component = components_.back();
        components_.pop_back();
        // Clearing owner_ first keeps the child's destructor from calling RemoveComponent here and
        // sending a second opRemove.
        component->owner_ = nullptr;
        delete component;
    }
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    if (operation == opRemove && component)
        RemoveFreeNotification(component);
    // Owned components hear of each other's removal, as in the class library.
    const std::vector<TComponent*> components = components_;
    for (TComponent* owned : components)
        if (owned != component && std::find(components_.begin(), components_.end(), owned) != components_.end())
            owned->Notification(component, operation);
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // Links are added on both sides and never twice.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    EraseFrom(freeNotifies_, component);
    EraseFrom(component->freeNotifies_, this);
}

void TComponent::Release()
{
    // A second Release before the deletion runs is ignored.
    if (!PendingReleases().insert(this).second)
        return;
    if (auto* object = dynamic_cast<QObject*>(this)) {
        // A QObject has its own deferred deletion, cancelled by Qt when the object goes first.
        PendingReleases().erase(this);
        object->deleteLater();
        return;
    }
    (new ReleaseReaper(this))->deleteLater();
}

void TComponent::Loaded() { state_ &= ~csLoading; }

// ---- TCollectionItem, TCollection

int TCollectionItem::Index() const
{
    if (!collection_)
        return -1;
    // Linear search, so the cost grows with the collection's size.
    for (int i = 0; i < collection_->Count(); ++i)
        if (collection_->Items(i) == this)
            return i;
    return -1;
}

QString TCollectionItem::DisplayName() const { return QString::fromStdString(ClassName()); }

void TCollectionItem::Changed(bool allItems)
{
    // Nothing is reported during BeginUpdate/EndUpdate; the closing EndUpdate reports the whole
    // collection instead.
    if (collection_ && collection_->updateCount_ == 0)
        collection_->Update(allItems ? nullptr : this);
}

TCollection::TCollection(TCollectionItemClass itemClass) : itemClass_(std::move(itemClass)) {}

TCollection::~TCollection()
{
    // Items go quietly: the owner is going too.
    updateCount_ = 1;
    items_.clear();
}

TCollectionItem* TCollection::Items(int index) const
{
    return index >= 0 && index < Count() ? items_[size_t(index)].get() : nullptr;
}

TCollectionItem* TCollection::Add()
{
    // Items are made by itemClass_, which receives this collection.
    items_.push_back(itemClass_(this));
    TCollectionItem* item = items_.back().get();
    Changed();
    return item;
}

void TCollection::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Deleting shifts later items down, so their Index values drop by one.
    items_.erase(items_.begin() + index);
    Changed();
}

void TCollection::Clear()
{
    if (items_.empty())
        return;
    // Wrapping the clear reports one Update(nullptr); an empty collection reports nothing.
    BeginUpdate();
    items_.clear();
    EndUpdate();
}

void TCollection::EndUpdate()
{
    // Example: after two BeginUpdate calls, the first EndUpdate goes 2→1 and is silent; the second
    // goes to 0 and calls Update(nullptr). Extra EndUpdate calls stay at 0 and report again.
    if (updateCount_ > 0)
        --updateCount_;
    Changed();
}

void TCollection::Changed()
{
    if (updateCount_ == 0)
        Update(nullptr);
}

void TCollection::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TCollection*>(&source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    // Self-assignment returns early; clearing items_ first would otherwise empty the source.
    if (other == this)
        return;
    BeginUpdate();
    // The guard runs EndUpdate even when an item's Assign throws, so the update count does not
    // stay open.
    const auto end = qScopeGuard([this] { EndUpdate(); });
    items_.clear();
    for (int i = 0; i < other->Count(); ++i)
        Add()->Assign(*other->Items(i));
}
