// Stands in for the class library's string list: texts in order, each with an object reference, a change event
// and an update bracket that holds the event back until the last EndUpdate.
#pragma once

#include <QString>
#include <vector>

#include "Classes.h"

class TStringList : public TPersistent {
public:
    TStringList() = default;
    TStringList(const TStringList& other);
    TStringList& operator=(const TStringList& other);

    int Count() const { return int(items_.size()); }
    // An index outside 0..Count-1 raises Exception ("List index out of bounds (N)").
    const QString& Strings(int index) const;
    void SetStrings(int index, const QString& text);
    const QString& operator[](int index) const { return Strings(index); }
    TObject* Objects(int index) const;
    void SetObjects(int index, TObject* object);

    int Add(const QString& text) { return AddObject(text, nullptr); }
    int AddObject(const QString& text, TObject* object);
    // Index Count appends; other indexes outside 0..Count raise Exception.
    void Insert(int index, const QString& text) { InsertObject(index, text, nullptr); }
    void InsertObject(int index, const QString& text, TObject* object);
    void Delete(int index);
    void Clear(); // an empty list stays quiet
    // The first line equal to the text, -1 when none; without CaseSensitive letters compare without case.
    int IndexOf(const QString& text) const;
    int IndexOfObject(const TObject* object) const;
    bool CaseSensitive = false;

    // Takes the lines and objects of another string list, as one change.
    void Assign(const TPersistent& source) override;

    // Changes between the two fire no event; the last EndUpdate fires OnChanging and OnChange once.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    TNotifyEvent OnChanging; // before each change
    TNotifyEvent OnChange;   // after each change

private:
    struct Line {
        QString text;
        TObject* object = nullptr;
    };
    void CheckIndex(int index) const;
    void Changing();
    void Changed();

    std::vector<Line> items_;
    int updateCount_ = 0;
};
