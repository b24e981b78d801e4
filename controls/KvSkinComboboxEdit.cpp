#include "KvSkinCombobox.h"

void TKvCustomCombobox::BuildEdit() {}
void TKvCustomCombobox::LayoutEdit() {}
void TKvCustomCombobox::FocusEdit() {}
void TKvCustomCombobox::PutItemIntoEdit(int) {}
void TKvCustomCombobox::PutTextIntoEdit() {}
void TKvCustomCombobox::SelectAllOfEdit() {}
void TKvCustomCombobox::EditFollowsBox() {}
bool TKvCustomCombobox::EditEvent(QEvent*) { return false; }
void TKvCustomCombobox::EditChange() {}
void TKvSkinColorBox::PickCustomColor(int) {}
