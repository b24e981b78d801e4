// The date field that drops down the month calendar; it draws the combo box's frame and button.
#include "KvSkinCalendar.h"

#include <QApplication>
#include <QStringList>
#include <array>

#include "Forms.h"
#include "KvSkinCombobox.h"
#include "KvCommonFuncs.h"
#include "KvMsgDlgs.h"
#include "Resources.h"

// ---- the text rules

namespace {

enum TDatePartKind { dpYear, dpMonth, dpDay, dpMonthName };

// The short date format's parts, read from how it writes 9999-12-31.
struct TDateTemplate {
    std::array<TDatePartKind, 3> kinds{dpYear, dpMonth, dpDay};
    std::array<int, 3> lengths{4, 2, 2};
    int maxYear = 9999;
    bool numeric = true;
};

bool AllDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

TDateTemplate DateTemplate()
{
    const QString sample =
        kv::FormatDateTime(kv::FormatSettings.ShortDateFormat, KvCalendarUse::EncodeDate(9999, 12, 31));
    const QStringList parts = sample.split(kv::FormatSettings.DateSeparator);
    TDateTemplate t;
    for (int i = 0; i < 3; ++i) {
        const QString part = parts.value(i);
        t.lengths[size_t(i)] = int(part.size());
        if (!AllDigits(part)) {
            t.kinds[size_t(i)] = dpMonthName;
            t.numeric = false;
        } else if (part == u"12") {
            t.kinds[size_t(i)] = dpMonth;
        } else if (part == u"31") {
            t.kinds[size_t(i)] = dpDay;
        } else {
            t.kinds[size_t(i)] = dpYear;
            t.maxYear = part.toInt();
        }
    }
    return t;
}

bool InRange(const QString& part, int low, int high)
{
    return AllDigits(part) && part.toInt() >= low && part.toInt() <= high;
}

int MonthNameIndex(const QString& name)
{
    const QString wanted = name.toLower();
    for (size_t i = 0; i < 12; ++i)
        if (kv::FormatSettings.ShortMonthNames[i].toLower() == wanted ||
            kv::FormatSettings.LongMonthNames[i].toLower() == wanted)
            return int(i) + 1;
    return 0;
}

QString NoDateMessage(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”不是有效的日期"); }

// Nothing typed: every place of the date blank, the separators alone left.
bool IsBlankText(const QString& text)
{
    return QString(text).remove(kv::FormatSettings.DateSeparator).trimmed().isEmpty();
}

// A date with a month name: year and day as numbers; false when the parts name no day.
bool TryNamedDate(const QString& text, kv::TDateTime& value)
{
    const TDateTemplate t = DateTemplate();
    const QStringList parts = text.split(kv::FormatSettings.DateSeparator);
    kv::TDateTimeParts p;
    for (size_t i = 0; i < 3 && i < size_t(parts.size()); ++i) {
        const QString& part = parts[qsizetype(i)];
        switch (t.kinds[i]) {
        case dpYear: p.year = part.toInt(); break;
        case dpMonth:
        case dpMonthName: p.month = t.kinds[i] == dpMonth ? part.toInt() : TKvDateEdit::MonthFromName(part); break;
        case dpDay: p.day = part.toInt(); break;
        }
    }
    return kv::TryEncodeDateTime(p, value);
}

// The date of a complete text, numeric or with a month name; false when it names no day.
bool TryTypedDate(const QString& text, kv::TDateTime& value)
{
    return DateTemplate().numeric ? kv::TryStrToDate(text, value) : TryNamedDate(text, value);
}

} // namespace

QString TKvDateEdit::BuildEditMask()
{
    const TDateTemplate t = DateTemplate();
    QString mask = QStringLiteral("!");
    for (size_t i = 0; i < 3; ++i) {
        if (i > 0)
            mask += u'/';
        const QChar letter = t.kinds[i] == dpYear ? u'0' : t.kinds[i] == dpMonthName ? u'L' : u'9';
        mask += QString(t.lengths[i], letter);
    }
    return mask + QStringLiteral(";1; ");
}

bool TKvDateEdit::IsAcceptableText(const QString& text)
{
    const TDateTemplate t = DateTemplate();
    const QStringList parts = text.split(kv::FormatSettings.DateSeparator);
    if (parts.size() != 3)
        return false;
    for (size_t i = 0; i < 3; ++i) {
        const QString& part = parts[qsizetype(i)];
        const TDatePartKind kind = t.kinds[i];
        for (QChar c : part)
            if (c != u' ' && (kind == dpMonthName) == (c >= u'0' && c <= u'9'))
                return false;
        if (part.trimmed().isEmpty())
            continue;
        if (part.contains(u' ')) {
            const QChar first = part[0];
            const bool possible = first == u' ' || kind == dpYear || kind == dpMonthName ||
                                  (kind == dpMonth && first <= u'1') || (kind == dpDay && first <= u'3');
            if (!possible)
                return false;
            continue;
        }
        const bool inRange = kind == dpYear    ? InRange(part, 0, t.maxYear)
                             : kind == dpMonth ? InRange(part, 1, 12)
                             : kind == dpDay   ? InRange(part, 1, 31)
                                               : true;
        if (!inRange)
            return false;
    }
    return true;
}

bool TKvDateEdit::IsCompleteDate(const QString& text)
{
    if (text.contains(u' '))
        return false;
    const TDateTemplate t = DateTemplate();
    const QStringList parts = text.split(kv::FormatSettings.DateSeparator);
    if (parts.size() != 3)
        return false;
    for (size_t i = 0; i < 3; ++i) {
        const QString& part = parts[qsizetype(i)];
        switch (t.kinds[i]) {
        case dpYear:
            if (!InRange(part, 0, t.maxYear) || (part.toInt() == 0 && t.maxYear != 99))
                return false;
            break;
        case dpMonth:
            if (!InRange(part, 1, 12))
                return false;
            break;
        case dpDay:
            if (!InRange(part, 1, 31))
                return false;
            break;
        case dpMonthName:
            if (MonthNameIndex(part) == 0)
                return false;
            break;
        }
    }
    return true;
}

int TKvDateEdit::MonthFromName(const QString& name)
{
    const int month = MonthNameIndex(name);
    return month > 0 ? month : 1;
}

kv::TDateTime TKvDateEdit::TextToDate(const QString& text)
{
    kv::TDateTime value = 0;
    if (!TryNamedDate(text, value))
        throw EConvertError(NoDateMessage(text).toStdString());
    return value;
}

// ---- TKvDateEdit

TKvDateEdit::TKvDateEdit(TComponent* owner)
    : TKvCustomcontrol(owner), edit_(new TMaskEdit(this)), calendar_(new TKvSkinCalendar(this))
{
    RequestSkin(QStringLiteral("Combobox"));
    editImage_ = SkinManagers ? SkinManagers->GetSkinManager(QStringLiteral("Edit")) : nullptr;
    SetTabStop(true);
    // The field's focus is the text's: a press on the button, a closed calendar or Tab into the field leave the
    // keys with the text, as a click into it does.
    setFocusProxy(edit_);
    edit_->OnChange = [this](TObject*) { EditChange(); };
    edit_->OnKeyPress = [this](TObject*, QChar& key) { EditKeyPress(key); };
    edit_->OnExit = [this](TObject*) { FieldLeft(); };
    edit_->SetEditMask(BuildEditMask());
    calendar_->OnTodayBtnClick = [this](TObject*) { CalendarToday(); };
    calendar_->OnChange = [this](TObject*) { CalendarChange(); };
    calendar_->OnClosePopup = [this](TObject*) {
        const TPoint topLeft = ClientToScreen(buttonRect_.TopLeft());
        opener_.PopupClosed(Bounds(topLeft.x(), topLeft.y(), buttonRect_.Width(), buttonRect_.Height()));
    };
    calendar_->SetTitleH(36);
    TFont title = calendar_->TitleFont();
    title.SetSize(9);
    calendar_->SetTitleFont(title);
    calendar_->DateCellHint().SetActive(false);
    calendar_->SetShowCnTitleDate(true);
    if (!(ComponentState() & csDesigning))
        calendar_->SetIsPopup(true);
    SetBounds(0, 0, 100, 22);
}

void TKvDateEdit::SetParent(TWinControl* parent)
{
    TKvCustomcontrol::SetParent(parent);
    if (!parent)
        return;
    calendar_->SetParent(this);
    edit_->SetParent(this);
    LayoutParts();
    ShowDateText();
}

void TKvDateEdit::SetDate(kv::TDateTime value)
{
    calendar_->SetDate(value);
    ShowDateText();
}

void TKvDateEdit::ShowDateText()
{
    edit_->SetText(kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), calendar_->Date()));
}

void TKvDateEdit::LayoutParts()
{
    const int w = Width(), h = Height();
    buttonRect_ = Rect(w - buttonWidth_ - 2, 2, w - 2, h - 2);
    TBitmap measure(1, 1);
    measure.Canvas().Font = Font();
    const int th = measure.Canvas().TextHeight(QStringLiteral("测试"));
    edit_->SetBounds(4, (h - th) / 2, buttonRect_.Left - 5, th);
    textRect_ = edit_->BoundsRect();
}

void TKvDateEdit::Resize()
{
    LayoutParts();
    Invalidate();
    TKvCustomcontrol::Resize();
}

void TKvDateEdit::DropDown()
{
    // Within the work area of the control's screen, as the combo box's list.
    const TPoint topLeft = ClientToScreen(TPoint(0, 0));
    const TPoint p = PopupPlaceBelow(Bounds(topLeft.x(), topLeft.y(), Width(), Height()), calendar_->Width(),
                                     calendar_->Height(), WorkAreaOf(this));
    calendar_->PopupAt(p.x(), p.y());
}

// ---- painting

void TKvDateEdit::Paint()
{
    TCanvas& canvas = Canvas();
    PaintParentBackground(this, canvas, false);
    if (editImage_)
        DrawComboFrame(canvas, editImage_, Width(), Height(), overControl_, Color(), frameColor_);
    DrawButton(canvas);
}

void TKvDateEdit::DrawButton(TCanvas& canvas)
{
    if (OnDrawButton) {
        OnDrawButton(this, buttonRect_);
        return;
    }
    DrawComboButton(canvas, SkinManager(), buttonRect_, overControl_, pressed_, overButton_, frameColor_);
}

// ---- mouse

void TKvDateEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    QPointer<TKvDateEdit> guard(this);
    TKvCustomcontrol::MouseDown(button, shift, x, y);
    if (!guard)
        return;
    if (CanFocus())
        SetFocus();
    if (!guard)
        return;
    // The button under the press, also when the pointer never moved there (a dialog just closed over it); a press
    // that closed the calendar on its way here leaves it closed.
    overButton_ = buttonRect_.Contains(TPoint(x, y));
    pressed_ = overButton_ && !opener_.PressClosedPopup();
    InvalidateRect(buttonRect_);
}

void TKvDateEdit::MouseMove(TShiftState shift, int x, int y)
{
    if (!overButton_ && buttonRect_.Contains(TPoint(x, y))) {
        overButton_ = true;
        InvalidateRect(buttonRect_);
    }
    TKvCustomcontrol::MouseMove(shift, x, y);
}

void TKvDateEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (pressed_) {
        if (buttonRect_.Contains(TPoint(x, y)))
            DropDown();
        pressed_ = false;
        InvalidateRect(buttonRect_);
    }
    TKvCustomcontrol::MouseUp(button, shift, x, y);
}

void TKvDateEdit::MouseEnter()
{
    overControl_ = true;
    InvalidateFrame();
    InvalidateRect(buttonRect_);
    TKvCustomcontrol::MouseEnter();
}

void TKvDateEdit::MouseLeave()
{
    overControl_ = false;
    overButton_ = false;
    InvalidateFrame();
    InvalidateRect(buttonRect_);
    TKvCustomcontrol::MouseLeave();
}

void TKvDateEdit::SkinChanged()
{
    InvalidateFrame();
    InvalidateRect(buttonRect_);
}

// ---- typing and the calendar

// A key is judged by the part of the date it goes into, up to the key: the places after it in that part are about
// to be typed over, and the other parts are judged when they are typed.
QString TKvDateEdit::CandidateText(QChar key) const
{
    const TEditMask& mask = edit_->Mask();
    QString text = edit_->EditText();
    const int at = mask.NextInput(edit_->SelStart());
    int partStart = at;
    while (partStart > 0 && !mask.IsLiteral(partStart - 1))
        --partStart;
    for (int i = 0; i < int(text.size()) && i < mask.Length(); ++i)
        if (!mask.IsLiteral(i) && (i < partStart || i > at))
            text[i] = u' ';
    if (at < text.size())
        text[at] = key;
    else
        text += key;
    return text;
}

void TKvDateEdit::EditKeyPress(QChar& key)
{
    if (key == QChar(13)) {
        // Enter answered by the error box goes no further (to a default button of the form).
        if (TellImpossibleText())
            key = QChar();
        return;
    }
    // Backspace is the mask's; Esc is no character of the text and goes on to the form (its cancel button).
    if (key == QChar(8) || key == QChar(27))
        return;
    // A separator typed where it stands only moves past it.
    const TEditMask& mask = edit_->Mask();
    const int start = edit_->SelStart();
    if (edit_->SelLength() == 0 && start < mask.Length() && mask.IsLiteral(start) && mask.Place(start).literal == key)
        return;
    if (!IsAcceptableText(CandidateText(key)))
        key = QChar();
}

void TKvDateEdit::EditChange()
{
    const QString text = edit_->EditText();
    if (IsCompleteDate(text))
        ApplyText(text);
}

// A typed date moves the calendar, whose change shows the text and tells of the new date; this tells it again. A
// text that names no day (2023-02-30) moves nothing: it may be on its way to a date, and is told when the field is
// left or its date is read.
void TKvDateEdit::ApplyText(const QString& text)
{
    kv::TDateTime typed = 0;
    if (!TryTypedDate(text, typed))
        return;
    const kv::TDateTime before = calendar_->Date();
    calendar_->SetDate(typed);
    if (calendar_->Date() != before)
        FireEvent(OnDateChange, this);
}

// A text that is not the date held, one that names no day or one with places still blank, is told in the error box,
// once: the field first shows the date it holds again. A wholly blank text is left as it is. True when it was told.
bool TKvDateEdit::TellImpossibleText()
{
    const QString text = edit_->EditText();
    kv::TDateTime typed = 0;
    if (IsBlankText(text) || (IsCompleteDate(text) && TryTypedDate(text, typed)))
        return false;
    ShowDateText();
    MsgBox(NoDateMessage(text), QStringLiteral("错误"), mtError, {mbOK});
    return true;
}

bool TKvDateEdit::CheckDateText()
{
    if (TellImpossibleText())
        return false;
    ShowDateText();
    return true;
}

// The focus went to another control of the window (not to the edit, the button or the calendar of this field, nor to
// another window such as a message box).
void TKvDateEdit::FieldLeft()
{
    const QWidget* next = QApplication::focusWidget();
    if (!next || next->window() != window() || next == this || isAncestorOf(next))
        return;
    TellImpossibleText();
}

void TKvDateEdit::CalendarChange()
{
    ShowDateText();
    FireEvent(OnDateChange, this);
}

void TKvDateEdit::CalendarToday()
{
    calendar_->ClosePopup();
    ShowDateText();
}
