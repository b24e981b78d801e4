// Stands in for the class library's root classes: objects, and persistent objects that copy with Assign.
#pragma once

class TObject {
public:
    virtual ~TObject() = default;
};

class TPersistent : public TObject {
public:
    // Copies Source; a kind this class does not know raises Exception ("Cannot assign").
    virtual void Assign(const TPersistent& source);
};
