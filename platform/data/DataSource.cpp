/*
 * Keeps links, sources and data sets registered with each other in both directions. Each setter
 * takes its object out of the old partner's list before it adds it to the new one. Each destructor
 * detaches from its partners so they keep no pointer to a destroyed object. A source hands every
 * data-set event to its links through Notify. Notify walks a copy of the link list so that a link
 * may detach during its callback.
 */
#include "DataSource.h"

#include <algorithm>

// ---- TDataLink ----

TDataLink::~TDataLink()
{
    // Leaving the list here stops a later Notify from calling into a destroyed link.
    if (source_) std::erase(source_->links_, this);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == source_) return;
    if (source_) std::erase(source_->links_, this);
    source_ = source;
    if (source_) source_->links_.push_back(this);
    // This fires even when the link is detached (source is null), so the control learns that it
    // has lost its data set.
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const { return source_ ? source_->DataSet() : nullptr; }

bool TDataLink::Active() const { return DataSet() && DataSet()->Active(); }

// ---- TDataSource ----

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    // The links survive the source, so they only lose their pointer; a later SetDataSource or
    // destructor on them then does not touch the freed source.
    for (TDataLink* link : std::vector<TDataLink*>(links_)) link->source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == dataSet_) return;
    if (dataSet_) std::erase(dataSet_->sources_, this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->sources_.push_back(this);
    Notify(TDataEvent::ActiveChanged, nullptr);
}

void TDataSource::Notify(TDataEvent event, TField* field)
{
    // A link may leave the source while it is told.
    for (TDataLink* link : std::vector<TDataLink*>(links_)) {
        // This skips a link that an earlier callback in the same pass removed from the source; the
        // copy would still hold it.
        if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
        switch (event) {
        case TDataEvent::ActiveChanged:
            link->ActiveChanged();
            break;
        case TDataEvent::DataSetChanged:
            link->DataSetChanged();
            break;
        case TDataEvent::DataSetScrolled:
            link->DataSetScrolled();
            break;
        case TDataEvent::RecordChanged:
            link->RecordChanged(field);
            break;
        case TDataEvent::EditingChanged:
            link->EditingChanged();
            break;
        }
    }
}
