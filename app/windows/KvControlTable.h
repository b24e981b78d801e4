// A window's controls as one table: each row makes one control owned by the window, keeps it in the window's member
// when it has one, names it, places it on its parent (the control of an earlier row, or the client), aligns it and
// gives it its caption and click handler. What a row cannot say is set apart, after the table is built.
#pragma once

#include <span>

#include "Controls.h"
#include "DBGridEh.h"
#include "KvToolBar.h"

template <class M>
struct TKvMemberOf;
template <class W, class C>
struct TKvMemberOf<C* W::*> {
    using Window = W;
    using Control = C;
};

template <class Window>
struct TKvControlRow {
    TControl* (*make)(Window& window); // KvPut<&Window::Member> or KvMake<Class, Window>
    const char* name;
    const char* parent; // the name of an earlier row; nullptr: the client the table is built on
    TRect bounds;
    TAlign align = alNone;
    const char* caption = nullptr; // UTF-8
    void (Window::*onClick)(TObject* sender) = nullptr;
};

// Makes the control of a member and keeps it there. A member of a base class is put from a table of the derived
// window by naming that window: KvPut<&TBase::Member, TDerived>.
template <auto Member, class Window = typename TKvMemberOf<decltype(Member)>::Window>
TControl* KvPut(Window& window)
{
    using Control = typename TKvMemberOf<decltype(Member)>::Control;
    auto* control = new Control(&window);
    window.*Member = control;
    return control;
}

// Makes a control the window keeps no member for (labels).
template <class Control, class Window>
TControl* KvMake(Window& window)
{
    return new Control(&window);
}

// The first control of that name among the window's components, or nullptr.
inline TWinControl* KvFindContainer(const TComponent& window, const char* name)
{
    const QString wanted = QString::fromLatin1(name);
    for (int i = 0; i < window.ComponentCount(); ++i)
        if (window.Components(i)->Name() == wanted)
            return dynamic_cast<TWinControl*>(window.Components(i));
    return nullptr;
}

// Called with the window's class named: KvBuildControls<TFrmX>(*this, client, kRows).
template <class Window>
void KvBuildControls(Window& w, TWinControl* client, std::span<const TKvControlRow<Window>> rows)
{
    for (const TKvControlRow<Window>& row : rows) {
        TControl* control = row.make(w);
        control->SetName(QString::fromLatin1(row.name));
        control->SetBoundsRect(row.bounds);
        control->SetAlign(row.align);
        if (row.caption && *row.caption)
            control->SetCaption(QString::fromUtf8(row.caption));
        if (row.onClick)
            control->OnClick = [&w, handler = row.onClick](TObject* sender) { (w.*handler)(sender); };
        TWinControl* parent = row.parent ? KvFindContainer(w, row.parent) : client;
        control->SetParent(parent ? parent : client);
    }
}

// A grid's columns as a table: the field, the title, the width (0 keeps the default) and whether the column takes a
// share of the free width when the grid fits its columns.
struct TKvGridColumn {
    const char* field;
    const char* title; // UTF-8
    int width = 0;
    bool fitted = true;
};

inline void KvAddColumns(TDBGridColumnsEh& columns, std::span<const TKvGridColumn> rows)
{
    for (const TKvGridColumn& row : rows)
        columns.Add(row.field, QString::fromUtf8(row.title), row.width)->SetAutoFitColWidth(row.fitted);
}

// The width of a page's tool button: a 24-pixel picture without its caption.
inline constexpr int kKvToolButtonWidth = 30;

// A tool bar's buttons as a table: caption, hint, picture and click handler; a row without a caption is a separator.
template <class Window>
struct TKvToolButtonRow {
    const char* caption; // UTF-8; nullptr for a separator
    const char* hint = nullptr;
    int image = -1;
    void (Window::*onClick)(TObject* sender) = nullptr;
};

template <class Window>
void KvAddToolButtons(Window& w, TKvToolBar& bar, std::span<const TKvToolButtonRow<Window>> rows)
{
    for (const TKvToolButtonRow<Window>& row : rows) {
        TKvToolButton* button = bar.Buttons().Add();
        if (!row.caption) {
            button->SetToolStyle(Kv_Split);
            continue;
        }
        button->SetCaption(QString::fromUtf8(row.caption));
        button->SetHint(QString::fromUtf8(row.hint ? row.hint : row.caption));
        button->SetImageIndex(row.image);
        button->SetWidth(kKvToolButtonWidth);
        if (row.onClick)
            button->OnClick = [&w, handler = row.onClick](TObject* sender) { (w.*handler)(sender); };
    }
}
