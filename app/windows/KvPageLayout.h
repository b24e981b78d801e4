// Layouts that keep a page's controls inside it at every window size: a side pane that gives way to the part beside
// it, and a form panel that scrolls its controls sideways when it is narrower than they reach.
#pragma once

class TControl;
class TWinControl;
class TKvLessScrollBar;

// Keeps Side (aligned left or right, beside a splitter) narrow enough to leave Keep pixels of its parent's client
// width to the rest, but never narrower than Least; the width the design or the user's splitter gave it comes back
// as the parent widens.
void KvGiveWay(TControl* side, int keep, int least);

// A panel aligned to the top whose controls reach past its right edge: it grows by a bar's height, shows a
// horizontal bar along its bottom and moves its controls with it; wider again, the bar goes and the panel takes
// its own height back. Returns the bar (owned by the panel).
TKvLessScrollBar* KvScrollWhenNarrow(TWinControl* panel);
