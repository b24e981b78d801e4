// The classes of this library's pages, registered with the page factory under their names in the factory's table
// ("TFrameRenMai", "TFramGdQuery", ...).
#pragma once

void RegisterPageClasses();
