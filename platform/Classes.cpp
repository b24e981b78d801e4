/*
 * Gives persistent objects a default Assign that refuses every source by raising Exception.
 */
#include "Classes.h"

#include "Exception.h"

void TPersistent::Assign(const TPersistent&) { throw Exception("Cannot assign"); }
