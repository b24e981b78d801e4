// Collections: items made by the item class, changes told to the collection once per batch, copies by Assign; a
// component's reference to another that it hears go.
#include <gtest/gtest.h>

#include "Classes.h"
#include "Exception.h"

namespace {

class NamedItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    QString name;
    void SetName(const QString& value)
    {
        name = value;
        Changed(false);
    }
    void Touch() { Changed(true); }
    void Assign(const TPersistent& source) override
    {
        const auto* other = dynamic_cast<const NamedItem*>(&source);
        if (!other) {
            TCollectionItem::Assign(source);
            return;
        }
        name = other->name;
    }
};

// Keeps what it was told: the item, or nullptr for the whole collection.
class RecordingCollection : public TCollection {
public:
    RecordingCollection()
        : TCollection([](TCollection* c) { return std::make_unique<NamedItem>(c); })
    {
    }
    NamedItem* Item(int i) const { return static_cast<NamedItem*>(Items(i)); }
    std::vector<TCollectionItem*> updates;

protected:
    void Update(TCollectionItem* item) override { updates.push_back(item); }
};

TEST(Collection, AddingMakesItemsOfTheItemClassAndTellsTheWholeCollection)
{
    RecordingCollection c;
    auto* item = dynamic_cast<NamedItem*>(c.Add());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Collection(), &c);
    EXPECT_EQ(item->Index(), 0);
    EXPECT_EQ(c.Count(), 1);
    EXPECT_EQ(c.updates, std::vector<TCollectionItem*>{nullptr});
    EXPECT_EQ(c.Items(1), nullptr);
}

TEST(Collection, AnItemTellsItsOwnChangeOrAskForAll)
{
    RecordingCollection c;
    c.Add();
    NamedItem* second = static_cast<NamedItem*>(c.Add());
    c.updates.clear();
    second->SetName("b");
    second->Touch();
    EXPECT_EQ(c.updates, (std::vector<TCollectionItem*>{second, nullptr}));
    EXPECT_EQ(second->Index(), 1);
}

TEST(Collection, ChangesInsideAnUpdateAreToldOnceAtTheEnd)
{
    RecordingCollection c;
    c.BeginUpdate();
    c.Add();
    c.Add();
    c.Item(0)->SetName("a");
    c.BeginUpdate();
    c.EndUpdate();
    EXPECT_TRUE(c.updates.empty());
    c.EndUpdate();
    EXPECT_EQ(c.updates, std::vector<TCollectionItem*>{nullptr});
}

TEST(Collection, DeleteAndClearRemoveItems)
{
    RecordingCollection c;
    for (const char* name : {"a", "b", "c"})
        static_cast<NamedItem*>(c.Add())->name = name;
    c.updates.clear();
    c.Delete(1);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.Item(1)->name, "c");
    EXPECT_EQ(c.Item(1)->Index(), 1);
    c.Delete(5);
    EXPECT_EQ(c.Count(), 2);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.updates, (std::vector<TCollectionItem*>{nullptr, nullptr}));
}

TEST(Collection, AssignCopiesEveryItemInOneChange)
{
    RecordingCollection a, b;
    for (const char* name : {"x", "y"})
        static_cast<NamedItem*>(a.Add())->name = name;
    b.Add();
    b.updates.clear();
    b.Assign(a);
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.Item(0)->name, "x");
    EXPECT_EQ(b.Item(1)->name, "y");
    EXPECT_EQ(b.Item(1)->Collection(), &b);
    EXPECT_EQ(b.updates, std::vector<TCollectionItem*>{nullptr});
}

TEST(Collection, AssigningAnotherKindFails)
{
    RecordingCollection c;
    TPersistent other;
    EXPECT_THROW(c.Assign(other), Exception);
}

TEST(Collection, AnItemIsShownByItsClassName)
{
    RecordingCollection c;
    EXPECT_EQ(c.Add()->DisplayName().toStdString(), "(anonymous namespace)::NamedItem");
}

// A component that holds a reference to another, drops it when that one goes and keeps what it heard go.
class Referrer : public TComponent {
public:
    Referrer() : TComponent(nullptr) {}
    bool Refer(TComponent* value) { return SetComponentReference<TComponent>(this, reference, value); }
    TComponent* reference = nullptr;
    std::vector<TComponent*> heard;

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation != opRemove)
            return;
        heard.push_back(component);
        if (component == reference)
            reference = nullptr;
    }
};

TEST(ComponentReference, TheReferenceIsDroppedWhenItsComponentGoes)
{
    Referrer holder;
    auto* first = new TComponent(nullptr);
    EXPECT_TRUE(holder.Refer(first));
    EXPECT_FALSE(holder.Refer(first));
    delete first;
    EXPECT_EQ(holder.reference, nullptr);
    EXPECT_EQ(holder.heard.size(), 1u);
}

TEST(ComponentReference, AReplacedComponentNoLongerTellsTheHolder)
{
    Referrer holder;
    TComponent second(nullptr);
    {
        TComponent first(nullptr);
        holder.Refer(&first);
        EXPECT_TRUE(holder.Refer(&second));
    }
    EXPECT_TRUE(holder.heard.empty());
    EXPECT_EQ(holder.reference, &second);
    EXPECT_TRUE(holder.Refer(nullptr));
    EXPECT_EQ(holder.reference, nullptr);
}

} // namespace
