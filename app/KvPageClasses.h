// The page classes the page factory can make: each page, once built, registers its class here under its name in
// the factory's table ("TFrameRenMai", "TFramGdQuery", ...). Pages not registered stay disabled in the main window.
#pragma once

void RegisterPageClasses();
