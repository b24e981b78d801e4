// Stands in for the data-set framework's data source and data link: a data source names a data set, and a
// control (the grid) hears of the data set's changes through a link on that source.
#pragma once

#include "DataSet.h"

#include <vector>

class TDataSource;

// Override what the control needs; each call comes after the change, on the thread that made it.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return source_; }
    TDataSet* DataSet() const;
    bool Active() const;

protected:
    friend class TDataSource;
    virtual void ActiveChanged() {}                 // opened or closed, or another data set
    virtual void DataSetChanged() {}                // rows read, added, removed, filtered, or anything at all
    virtual void DataSetScrolled() {}               // another row became current
    virtual void RecordChanged(TField* /*field*/) {} // a value of the current row was set
    virtual void EditingChanged() {}                // browse, edit or insert state changed

private:
    TDataSource* source_ = nullptr;
};

class TDataSource {
public:
    TDataSource() = default;
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    void SetDataSet(TDataSet* dataSet);
    TDataSet* DataSet() const { return dataSet_; }

private:
    friend class TDataSet;
    friend class TDataLink;
    void Notify(TDataEvent event, TField* field);

    TDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> links_;
};
