// Stands in for window messages: an event that carries a message number and two parameters, sent synchronously.
#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>

constexpr unsigned WM_USER = 0x0400;

// Window messages the controls exchange (the platform's numbers).
constexpr unsigned WM_MOVE = 0x0003, WM_SIZE = 0x0005, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008;
constexpr unsigned WM_CLOSE = 0x0010, WM_ERASEBKGND = 0x0014, WM_MOUSEACTIVATE = 0x0021, WM_GETMINMAXINFO = 0x0024;
constexpr unsigned WM_NCLBUTTONDOWN = 0x00A1, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102;
constexpr unsigned WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206;
constexpr unsigned WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209;
constexpr unsigned WM_MOUSEWHEEL = 0x020A;
constexpr unsigned WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F;
constexpr unsigned WM_SETFONT = 0x0030, WM_CONTEXTMENU = 0x007B, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115;
constexpr unsigned WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_UNDO = 0x0304;

// WM_HSCROLL and WM_VSCROLL: the request in the low 16 bits of WParam, a position above them.
constexpr unsigned SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4;
constexpr unsigned SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
constexpr unsigned SB_LINELEFT = SB_LINEUP, SB_LINERIGHT = SB_LINEDOWN;
// The scroll bars of a window.
constexpr int SB_HORZ = 0, SB_VERT = 1;

// The class library's own control messages.
constexpr unsigned CM_BASE = 0xB000;
// CM_DIALOGKEY (Enter, Esc) and CM_DIALOGCHAR (an accelerator letter) go round a form's controls until one takes
// them with a non-zero Result; WParam is the key or the character, LParam the shift state.
constexpr unsigned CM_ACTIVATE = CM_BASE + 0, CM_DIALOGKEY = CM_BASE + 5, CM_DIALOGCHAR = CM_BASE + 6;
constexpr unsigned CM_VISIBLECHANGED = CM_BASE + 11, CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr unsigned CM_COLORCHANGED = CM_BASE + 13, CM_FONTCHANGED = CM_BASE + 14, CM_TEXTCHANGED = CM_BASE + 18;
constexpr unsigned CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20, CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr unsigned CM_RELEASE = CM_BASE + 33;
constexpr unsigned CM_BORDERCHANGED = CM_BASE + 59;

// Notifications the class library reflects back to a windowed control before its own handling: CN_KEYDOWN comes
// ahead of the key's OnKeyDown (WParam the virtual key, LParam the shift state); a Result other than 0 takes the key.
constexpr unsigned CN_BASE = 0xBC00;
constexpr unsigned CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
// Sent to the form's focused control when a mouse button goes down on another control; LParam is that control.
constexpr unsigned CM_CANCELMODE = CM_BASE + 4;

// WM_SYSCOMMAND commands; SC_SIZE is combined with a WMSZ_ edge, SC_MOVE + 2 moves by the mouse.
constexpr unsigned SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030;
constexpr unsigned SC_CLOSE = 0xF060, SC_RESTORE = 0xF120, SC_DRAGMOVE = SC_MOVE + 2;
constexpr unsigned WMSZ_LEFT = 1, WMSZ_RIGHT = 2, WMSZ_TOP = 3, WMSZ_TOPLEFT = 4, WMSZ_TOPRIGHT = 5;
constexpr unsigned WMSZ_BOTTOM = 6, WMSZ_BOTTOMLEFT = 7, WMSZ_BOTTOMRIGHT = 8;

// Answers to WM_MOUSEACTIVATE.
constexpr std::intptr_t MA_ACTIVATE = 1, MA_NOACTIVATE = 3;

// A point packed into a message parameter (16-bit signed halves) and back.
constexpr std::intptr_t MAKELPARAM(int low, int high) { return std::intptr_t((low & 0xFFFF) | ((high & 0xFFFF) << 16)); }
constexpr int GET_X_LPARAM(std::intptr_t lParam) { return int(std::int16_t(lParam & 0xFFFF)); }
constexpr int GET_Y_LPARAM(std::intptr_t lParam) { return int(std::int16_t((lParam >> 16) & 0xFFFF)); }

class TMessage : public QEvent {
public:
    TMessage(unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
    static QEvent::Type EventType(); // the one event type of every message

    unsigned Msg;
    std::intptr_t WParam;
    std::intptr_t LParam;
    std::intptr_t Result = 0;
};

// Delivers the message to the target before returning (like SendMessage) and gives back its Result.
std::intptr_t SendMessage(QObject* target, unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);

// WM_NCHITTEST (LParam: the screen point): which part of the window lies there. HTTRANSPARENT hands the mouse
// over the window's own surface to the window beneath (its parent); its child windows keep theirs.
constexpr unsigned WM_NCHITTEST = 0x0084;
constexpr std::intptr_t HTTRANSPARENT = -1, HTNOWHERE = 0, HTCLIENT = 1;
