/*
 * A month calendar control painted over skin images, made of a title with the month and lunar
 * lines and four navigation buttons, a week-day row over six rows of seven day cells, and a footer
 * with a Today button. BuildMonth fills the cells for the month of date_ with lunar texts and
 * reminders, and SetDate either moves the current-day marker inside the shown month or rebuilds
 * the month. Mouse moves track the hot cell and button, presses pick days or arm a button whose
 * step is applied on release, and in a popup a picked day closes the popup on release. The
 * Invalidate helpers repaint only the part a change touches, and the hint shows the lunar day of
 * the hot cell.
 */
#include "KvSkinCalendar.h"

#include <QDate>
#include <algorithm>

#include "Codecs.h"

namespace {

// Row 0 holds the week-day headers; rows 1 to 6 hold the days.
constexpr int kWeekRow = 0;
constexpr int kFirstDayRow = 1;
constexpr int kLastDayRow = 6;

// Passes the text to kv::CutToGbkLength with the byte limit and turns the result into a QString.
QString CutText(const std::string& utf8, std::size_t bytes)
{
    return QString::fromStdString(kv::CutToGbkLength(utf8, bytes));
}

void DecodeDay(kv::TDateTime value, int& year, int& month, int& day)
{
    KvCalendarUse::DecodeDate(value, year, month, day);
}

TFont SongTi(int size, TFontStyles style, TColor color)
{
    TFont font;
    font.Name = QStringLiteral("宋体");
    font.SetSize(size);
    font.Style = style;
    font.Color = color;
    return font;
}

} // namespace

// Each text is cut to its own byte limit before it goes into the cell, so the cell keeps cut
// copies and not the info object.
void FillDateCell(TDateCell& cell, const TKvCalendarInfo& info)
{
    cell.CnYear = CutText(info.CnYear, 6);
    cell.CnMonth = CutText(info.CnMonth, 4);
    cell.CnDay = CutText(info.CnDay, 4);
    cell.GzYear = CutText(info.GzYear, 6);
    cell.GzMonth = CutText(info.GzMonth, 6);
    cell.GzDay = CutText(info.GzDay, 6);
    cell.Animal = CutText(info.Animal, 4);
    cell.EraName = CutText(info.EraName, 255);
    cell.SolarTerm = CutText(info.SolarTerm, 255);
    cell.CnHoliday = CutText(info.CnHoliday, 255);
    cell.Holiday = CutText(info.Holiday, 255);
    cell.MemorialDay = CutText(info.MemorialDay, 255);
    cell.Xz = CutText(info.Xz, 10);
}

// ---- TKvSkinCalendar

TKvSkinCalendar::TKvSkinCalendar(TComponent* owner)
    : TKvSkinPopUpControl(owner), hint_(std::make_unique<TKvCalendarHint>(this))
{
    // The TabControl skin also gives the frame colour (see FrameColorInUse); without SkinManagers
    // the ToolBtn and SkinForm managers stay unset.
    RequestSkin(QStringLiteral("TabControl"));
    if (SkinManagers) {
        toolBtn_ = SkinManagers->GetSkinManager(QStringLiteral("ToolBtn"));
        skinForm_ = SkinManagers->GetSkinManager(QStringLiteral("SkinForm"));
    }
    SetControlStyle(ControlStyle() & ~csAcceptsControls);
    DoubleBuffered = true;
    titleFont_ = SongTi(16, fsBold, clWindowText);
    cnTitleFont_ = SongTi(9, 0, clWindowText);
    weekFont_ = SongTi(9, fsBold, RGB(79, 79, 79));
    TFont font = Font();
    font.Color = RGB(79, 79, 79);
    SetFont(font);
    SetColor(clWhite);
    // Week-row cells are flagged, and their Day holds the column from 0 to 6 rather than a day of
    // the month.
    for (int c = 0; c < 7; ++c) {
        cells_[kWeekRow][size_t(c)].IsWeekCell = true;
        cells_[kWeekRow][size_t(c)].Day = c;
    }
    // Order matters: LayoutParts needs the size, RenewLineHeights needs the fonts set above, and
    // BuildMonth needs date_.
    date_ = kv::Now();
    SetBounds(0, 0, 300, 260);
    LayoutParts();
    RenewLineHeights();
    BuildMonth();
}

// The hint can still hold a pointer to a cell, so it is hidden before the cells go.
TKvSkinCalendar::~TKvSkinCalendar()
{
    // The hint must not follow cells that are going.
    hint_->HideHint();
}

// ---- layout

void TKvSkinCalendar::LayoutParts()
{
    // The day area lies between the title and the footer, 2 pixels in from each side. The buttons
    // are 24 high and centred in the title: with titleH_ 40, t is 8 and they span 8 to 32. The
    // year buttons are 24 wide and the month buttons 16, mirrored at the right edge.
    const int w = Width(), h = Height();
    dayArea_ = Rect(2, titleH_, w - 2, h - btmH_);
    const int t = (titleH_ - 24) / 2;
    buttons_[cbPrevYear] = Rect(5, t, 29, t + 24);
    buttons_[cbPrevMonth] = Rect(30, t, 46, t + 24);
    buttons_[cbNextMonth] = Rect(w - 49, t, w - 33, t + 24);
    buttons_[cbNextYear] = Rect(w - 29, t, w - 5, t + 24);
    const int top = dayArea_.Bottom + (btmH_ - 19) / 2;
    todayRect_ = Rect(5, top, 45, top + 19);
}

TRect TKvSkinCalendar::FooterRect() const
{
    return Rect(dayArea_.Left - 2, dayArea_.Bottom + 2, dayArea_.Right + 2, Height() - 2);
}

TRect TKvSkinCalendar::CellRect(int row, int column) const
{
    // Each column is a seventh of the day area, and the last column takes the remainder. With
    // Width 300 the day area is 296 wide, so w is 42 and column 6 runs from 254 to 298, 44 pixels.
    const int w = dayArea_.Width() / 7;
    const int left = dayArea_.Left + column * w;
    const int right = column == 6 ? ClientWidth() - 2 : left + w;
    if (row == kWeekRow)
        return Rect(left, dayArea_.Top, right, dayArea_.Top + weekH_);
    // Day rows start one pixel above the week row's bottom, so their borders overlap it, and the
    // last row reaches one pixel below the area.
    const int h = (dayArea_.Height() - weekH_) / 6;
    const int top = dayArea_.Top + weekH_ - 1 + (row - 1) * h;
    const int bottom = row == kLastDayRow ? dayArea_.Bottom + 1 : top + h;
    return Rect(left, top, right, bottom);
}

int TKvSkinCalendar::LineHeight(const TFont& font)
{
    // The height is measured on a 1x1 bitmap with a CJK character and a letter with a descender,
    // so the line covers both.
    TBitmap measure(1, 1);
    measure.Canvas().Font = font;
    return measure.Canvas().TextHeight(QStringLiteral("试y"));
}

void TKvSkinCalendar::RenewLineHeights()
{
    titleLineH_ = LineHeight(titleFont_);
    cnTitleLineH_ = LineHeight(cnTitleFont_);
    fontLineH_ = LineHeight(Font());
}

// ---- the month

void TKvSkinCalendar::BuildMonth()
{
    // first is used as a 1-based column: with first 3, cells 0 and 1 stay blank and cell 2 gets
    // Day 1. With 31 days, every cell past 32 is blank.
    int year, month, day;
    DecodeDay(date_, year, month, day);
    const int days = QDate(year, month, 1).daysInMonth();
    const int first = KvCalendarUse::DayOfWeek(KvCalendarUse::EncodeDate(year, month, 1));
    // Cleared first so that current_ only ever points at a cell of the new month.
    current_ = nullptr;
    for (int row = kFirstDayRow; row <= kLastDayRow; ++row)
        for (int column = 0; column < 7; ++column) {
            TDateCell& cell = cells_[size_t(row)][size_t(column)];
            const int c = (row - 1) * 7 + column;
            if (c < first - 1 || c - first + 2 > days) {
                // Blank cells get Day -1 and lose the current mark; their texts and date keep old
                // values.
                cell.Day = -1;
                cell.IsCurrent = false;
                continue;
            }
            cell.Day = c - first + 2;
            cell.IsCurrent = cell.Day == day;
            if (cell.IsCurrent)
                current_ = &cell;
            cell.Date = KvCalendarUse::EncodeDate(year, month, cell.Day);
            info_.SetDate(cell.Date);
            FillDateCell(cell, info_);
            CollectReminders(cell);
            FireEvent(OnBuildDate, this, cell);
        }
}

void TKvSkinCalendar::CollectReminders(TDateCell& cell)
{
    // Days are compared by year, month and day, so a reminder's time of day does not matter.
    cell.CustomDefInfoList.clear();
    int y, m, d;
    DecodeDay(cell.Date, y, m, d);
    for (const auto& reminder : reminders_) {
        int ry, rm, rd;
        DecodeDay(reminder->Time, ry, rm, rd);
        if (ry == y && rm == m && rd == d)
            cell.CustomDefInfoList.push_back(reminder.get());
    }
}

void TKvSkinCalendar::AddReminder(const QString& title, const QString& info, kv::TDateTime time)
{
    // A new reminder can fall on any shown day, so every day cell collects again; blank cells are
    // skipped.
    reminders_.push_back(std::make_unique<TKvReminder>(TKvReminder{title, info, time}));
    for (int row = kFirstDayRow; row <= kLastDayRow; ++row)
        for (TDateCell& cell : cells_[size_t(row)])
            if (cell.Day > 0)
                CollectReminders(cell);
    InvalidateDayArea();
}

void TKvSkinCalendar::SetDate(kv::TDateTime value)
{
    if (value == date_)
        return;
    int y0, m0, d0, y1, m1, d1;
    DecodeDay(date_, y0, m0, d0);
    DecodeDay(value, y1, m1, d1);
    date_ = value;
    // Inside the same month with a marked day, only the marker moves. The footer, the last two
    // cells of the bottom row and the title show the current day, so they are repainted.
    if (y0 == y1 && m0 == m1 && current_) {
        for (int row = kFirstDayRow; row <= kLastDayRow; ++row)
            for (TDateCell& cell : cells_[size_t(row)])
                if (cell.Day == d1)
                    MoveCurrent(&cell);
        InvalidateFooter();
        InvalidateSignAndYear();
        InvalidateTitle();
    } else {
        BuildMonth();
        if (Showing())
            Invalidate();
    }
    // OnChange fires on both paths, but not when the date is unchanged.
    FireEvent(OnChange, this);
}

void TKvSkinCalendar::MoveCurrent(TDateCell* cell)
{
    // The cell must not be null; both the old and the new cell are repainted.
    if (current_ == cell)
        return;
    if (current_) {
        current_->IsCurrent = false;
        InvalidateCell(current_);
    }
    current_ = cell;
    current_->IsCurrent = true;
    InvalidateCell(current_);
}

void TKvSkinCalendar::Today()
{
    // OnTodayBtnClick fires even when the date is already today and SetDate returned early without
    // OnChange.
    SetDate(kv::Now());
    FireEvent(OnTodayBtnClick, this);
}

QString TKvSkinCalendar::TitleText() const { return kv::FormatDateTime(QStringLiteral("yyyy年mm月"), date_); }

// The lunar line describes the selected day, as the footer does.
QString TKvSkinCalendar::TitleLunarText() const
{
    if (!current_)
        return {};
    const TDateCell& c = *current_;
    return QStringLiteral("农历：") + c.CnYear + QStringLiteral("年") + c.CnMonth + QStringLiteral(" 干支：") +
           c.GzYear + QStringLiteral("年") + c.GzMonth + QStringLiteral("月");
}

// The two lines stand in the middle of the title, the lunar line 4 pixels below the month. Lines higher than the
// title has room for (fonts whose line is well above their size) are pulled up to the top frame and then closer
// together, so that the lunar line ends above the frame round the days.
void TKvSkinCalendar::TitleLines(TRect& month, TRect& lunar) const
{
    // Worked case: titleH_ 40, line heights 22 and 12, and the day area's top at 40, so limit is
    // 38. Then top is 3 and over is 3. The lines move up 2 (top stays at least 1), then the gap
    // shrinks by 1, which puts the month line at 1 to 23 and the lunar line at 26 to 38.
    const int limit = dayArea_.Top - 2;
    int top = (titleH_ - titleLineH_ - cnTitleLineH_) / 2;
    int gap = 4;
    int over = top + titleLineH_ + gap + cnTitleLineH_ - limit;
    if (over > 0) {
        const int up = std::clamp(top - 1, 0, over);
        top -= up;
        over -= up;
        const int closer = std::min(gap, over);
        gap -= closer;
        over -= closer;
    }
    month = Rect(0, top, Width(), top + titleLineH_);
    // Any overflow left after the gap is gone pulls the lunar line up over the month line.
    const int lunarTop = month.Bottom + gap - std::max(over, 0);
    lunar = Rect(0, lunarTop, Width(), lunarTop + cnTitleLineH_);
}

// Each of the two rect getters recomputes both lines and keeps one.
TRect TKvSkinCalendar::TitleMonthRect() const
{
    TRect month, lunar;
    TitleLines(month, lunar);
    return month;
}

TRect TKvSkinCalendar::TitleLunarRect() const
{
    TRect month, lunar;
    TitleLines(month, lunar);
    return lunar;
}

QString TKvSkinCalendar::FooterText() const
{
    // The era name is used when the current cell has one, otherwise the numeric date; the lunar
    // month and day follow, then the weekday name.
    QString text = current_ && !current_->EraName.isEmpty()
                       ? current_->EraName
                       : kv::FormatDateTime(QStringLiteral("yyyy-mm-dd"), date_);
    text += QStringLiteral("  农历");
    if (current_)
        text += current_->CnMonth + current_->CnDay;
    return text + QStringLiteral(", ") + kv::FormatDateTime(QStringLiteral("dddd"), date_) + QStringLiteral("  ");
}

TColor TKvSkinCalendar::FrameColorInUse() const
{
    // The pixel in column 2 of the TabControl skin's bottom row gives the frame; frameColor_
    // applies only without that skin.
    const TKvControlSkinManager* tab = SkinManager();
    return tab ? tab->GetPixel(2, tab->GetHeight() - 1) : frameColor_;
}

// ---- invalidation

void TKvSkinCalendar::InvalidateCell(const TDateCell* cell)
{
    // The cell is found by address over all rows, the week row included, because cells do not
    // store their own position.
    for (int row = 0; row <= kLastDayRow; ++row)
        for (int column = 0; column < 7; ++column)
            if (&cells_[size_t(row)][size_t(column)] == cell)
                InvalidateRect(CellRect(row, column));
}

void TKvSkinCalendar::InvalidateTitle() { InvalidateRect(Rect(0, 0, Width(), titleH_)); }

void TKvSkinCalendar::InvalidateWeekRow()
{
    // The week row is widened by one pixel each side to take in the frame.
    InvalidateRect(Rect(dayArea_.Left - 1, dayArea_.Top, dayArea_.Right + 1, dayArea_.Top + weekH_));
}

void TKvSkinCalendar::InvalidateDayArea() { InvalidateRect(dayArea_.Inflate(2, 2)); }

void TKvSkinCalendar::InvalidateFooter() { InvalidateRect(Rect(0, dayArea_.Bottom, Width(), Height() - 2)); }

void TKvSkinCalendar::InvalidateSignAndYear()
{
    // These are the last two cells of the bottom row, which SetColorBackXz and SetColorBackGzYear
    // also repaint; they follow every change of the current day.
    InvalidateRect(CellRect(kLastDayRow, 5));
    InvalidateRect(CellRect(kLastDayRow, 6));
}

// ---- property writers

void TKvSkinCalendar::SetTitleH(int value)
{
    if (value == titleH_)
        return;
    // LayoutParts moves the day area and the buttons, which depend on titleH_.
    titleH_ = value;
    LayoutParts();
    if (Showing())
        Invalidate();
}

void TKvSkinCalendar::SetBtmH(int value)
{
    if (value == btmH_)
        return;
    btmH_ = value;
    LayoutParts();
    if (Showing())
        Invalidate();
}

void TKvSkinCalendar::SetWeekH(int value)
{
    if (value == weekH_)
        return;
    // No relayout is needed, because CellRect reads weekH_ on each call.
    weekH_ = value;
    if (Showing())
        InvalidateDayArea();
}

void TKvSkinCalendar::SetTitleColor(TColor value)
{
    if (value == titleColor_)
        return;
    titleColor_ = value;
    InvalidateTitle();
}

void TKvSkinCalendar::SetBottomColor(TColor value)
{
    if (value == bottomColor_)
        return;
    bottomColor_ = value;
    InvalidateFooter();
}

void TKvSkinCalendar::SetWeekColor(TColor value)
{
    if (value == weekColor_)
        return;
    weekColor_ = value;
    InvalidateWeekRow();
}

void TKvSkinCalendar::SetWeekendColor(TColor value)
{
    if (value == weekendColor_)
        return;
    weekendColor_ = value;
    // Columns 0 and 6 of every row, the week row included.
    for (int row = 0; row <= kLastDayRow; ++row) {
        InvalidateRect(CellRect(row, 0));
        InvalidateRect(CellRect(row, 6));
    }
}

void TKvSkinCalendar::SetTitleFont(const TFont& value)
{
    titleFont_ = value;
    // The line height is cached at once, because TitleLines reads the cached value.
    titleLineH_ = LineHeight(titleFont_);
    InvalidateTitle();
}

void TKvSkinCalendar::SetCnTitleFont(const TFont& value)
{
    cnTitleFont_ = value;
    cnTitleLineH_ = LineHeight(cnTitleFont_);
    InvalidateTitle();
}

void TKvSkinCalendar::SetWeekFont(const TFont& value)
{
    weekFont_ = value;
    InvalidateWeekRow();
}

void TKvSkinCalendar::FontChanged()
{
    // The height is cached before the base class reacts to the change.
    fontLineH_ = LineHeight(Font());
    TKvSkinPopUpControl::FontChanged();
}

void TKvSkinCalendar::SetCustomDefineColor(TColor value)
{
    if (value == customDefineColor_)
        return;
    customDefineColor_ = value;
    // With no reminders the repaint is skipped.
    if (!reminders_.empty())
        InvalidateDayArea();
}

void TKvSkinCalendar::SetShowCnTitleDate(bool value)
{
    if (value == showCnTitleDate_)
        return;
    showCnTitleDate_ = value;
    InvalidateTitle();
}

void TKvSkinCalendar::SetFrameColor(TColor value)
{
    if (value == frameColor_)
        return;
    frameColor_ = value;
    Invalidate();
}

void TKvSkinCalendar::SetBackGround(const TPicture& value)
{
    background_.Assign(value);
    InvalidateDayArea();
}

void TKvSkinCalendar::SetCenter(bool value)
{
    if (value == center_)
        return;
    center_ = value;
    Invalidate();
}

void TKvSkinCalendar::SetStretch(bool value)
{
    if (value == stretch_)
        return;
    stretch_ = value;
    Invalidate();
}

void TKvSkinCalendar::SetBackPicTransparent(bool value)
{
    if (value == backPicTransparent_)
        return;
    backPicTransparent_ = value;
    Invalidate();
}

void TKvSkinCalendar::SetAlphaBlend(std::uint8_t value)
{
    if (value == alphaBlend_)
        return;
    alphaBlend_ = value;
    Invalidate();
}

void TKvSkinCalendar::SetShowBackYearMonth(bool value)
{
    if (value == showBackYearMonth_)
        return;
    showBackYearMonth_ = value;
    InvalidateDayArea();
}

void TKvSkinCalendar::SetShowGrid(bool value)
{
    if (value == showGrid_)
        return;
    showGrid_ = value;
    if (Parent())
        Invalidate();
}

void TKvSkinCalendar::SetShowTodayBtn(bool value)
{
    if (value == showTodayBtn_)
        return;
    showTodayBtn_ = value;
    InvalidateRect(todayRect_);
}

void TKvSkinCalendar::SetColorArrowBegin(TColor value)
{
    if (value == colorArrowBegin_)
        return;
    colorArrowBegin_ = value;
    InvalidateTitle();
}

void TKvSkinCalendar::SetColorArrowEnd(TColor value)
{
    if (value == colorArrowEnd_)
        return;
    colorArrowEnd_ = value;
    InvalidateTitle();
}

void TKvSkinCalendar::SetColorBackYear(TColor value)
{
    if (value == colorBackYear_)
        return;
    colorBackYear_ = value;
    // The year and month back areas overlap by 6 pixels around the day area's middle.
    InvalidateRect(Rect(dayArea_.Left, dayArea_.Top, dayArea_.Right, dayArea_.Top + dayArea_.Height() / 2 + 6));
}

void TKvSkinCalendar::SetColorBackMonth(TColor value)
{
    if (value == colorBackMonth_)
        return;
    colorBackMonth_ = value;
    InvalidateRect(Rect(dayArea_.Left, dayArea_.Top + dayArea_.Height() / 2, dayArea_.Right, dayArea_.Bottom));
}

void TKvSkinCalendar::SetColorBackXz(TColor value)
{
    if (value == colorBackXz_)
        return;
    colorBackXz_ = value;
    InvalidateRect(CellRect(kLastDayRow, 5));
}

void TKvSkinCalendar::SetColorBackGzYear(TColor value)
{
    if (value == colorBackGzYear_)
        return;
    colorBackGzYear_ = value;
    InvalidateRect(CellRect(kLastDayRow, 6));
}

void TKvSkinCalendar::SetColorCnDate(TColor value)
{
    if (value == colorCnDate_)
        return;
    colorCnDate_ = value;
    InvalidateDayArea();
}

void TKvSkinCalendar::SetColorHoliday(TColor value)
{
    if (value == colorHoliday_)
        return;
    colorHoliday_ = value;
    InvalidateDayArea();
}

void TKvSkinCalendar::SetColorcnSolarTerm(TColor value)
{
    if (value == colorCnSolarTerm_)
        return;
    colorCnSolarTerm_ = value;
    InvalidateDayArea();
}

// ---- messages

void TKvSkinCalendar::WndProc(TMessage& message)
{
    // The skin change only repaints; the message stops here and the base class does not see it.
    if (message.Msg == WM_KVSKINCHANGED) {
        Invalidate();
        return;
    }
    TKvSkinPopUpControl::WndProc(message);
}

void TKvSkinCalendar::Resize()
{
    // The layout comes before the base Resize, so its handlers see the new rects.
    LayoutParts();
    Invalidate();
    TKvSkinPopUpControl::Resize();
}

// ---- mouse and keys

TDateCell* TKvSkinCalendar::DayCellAt(const TPoint& p)
{
    // Only day rows with a day count, so the week row and blank cells give nullptr.
    for (int row = kFirstDayRow; row <= kLastDayRow; ++row)
        for (int column = 0; column < 7; ++column) {
            TDateCell& cell = cells_[size_t(row)][size_t(column)];
            if (cell.Day > 0 && CellRect(row, column).Contains(p))
                return &cell;
        }
    return nullptr;
}

TKvCalendarButton TKvSkinCalendar::ButtonAt(const TPoint& p, bool widenMonths) const
{
    // Month buttons are hit 2 pixels wider each way and are tested first, so they win where they
    // meet a year button. The previous-month area widens to 28 to 48 and takes columns 28 and 29
    // from the previous-year button.
    const int widen = widenMonths ? 2 : 0;
    if (buttons_[cbPrevMonth].Inflate(widen, widen).Contains(p))
        return cbPrevMonth;
    if (buttons_[cbNextMonth].Inflate(widen, widen).Contains(p))
        return cbNextMonth;
    if (buttons_[cbPrevYear].Contains(p))
        return cbPrevYear;
    if (buttons_[cbNextYear].Contains(p))
        return cbNextYear;
    return cbNone;
}

// The cell becomes the current day directly, as a picked day.
void TKvSkinCalendar::PickCell(TDateCell* cell)
{
    // date_ is set directly rather than through SetDate, so the month is not rebuilt. dayPicked_
    // lets MouseUp close a popup.
    if (!cell || cell == current_)
        return;
    date_ = cell->Date;
    MoveCurrent(cell);
    dayPicked_ = true;
    InvalidateFooter();
    InvalidateSignAndYear();
    InvalidateTitle();
    FireEvent(OnChange, this);
}

void TKvSkinCalendar::MouseMove(TShiftState shift, int x, int y)
{
    const TPoint p(x, y);
    pointer_ = p;
    // The Today button takes precedence, then the navigation buttons, then the day cells; hot
    // cells and buttons are tracked only while the pointer is off the Today button.
    const bool todayHot = showTodayBtn_ && todayRect_.Contains(p);
    if (todayHot != todayHot_) {
        todayHot_ = todayHot;
        InvalidateRect(todayRect_);
    }
    const TKvCalendarButton button = todayHot ? cbNone : ButtonAt(p, true);
    if (!todayHot && button != cbNone) {
        if (button != hotButton_) {
            if (hotButton_ != cbNone)
                InvalidateRect(buttons_[hotButton_]);
            hotButton_ = button;
            InvalidateRect(buttons_[button]);
        }
    } else if (!todayHot) {
        if (hotButton_ != cbNone) {
            InvalidateRect(buttons_[hotButton_]);
            hotButton_ = cbNone;
        }
        TDateCell* cell = DayCellAt(p);
        if (cell != hot_) {
            if (hot_) {
                hot_->IsHot = false;
                InvalidateCell(hot_);
            }
            hot_ = cell;
            if (hot_) {
                hot_->IsHot = true;
                InvalidateCell(hot_);
            }
        }
        // Dragging with the left button held picks each day the pointer crosses.
        if (leftHeld_)
            PickCell(cell);
        hint_->ShowHintFor(hot_, this);
    }
    TKvSkinPopUpControl::MouseMove(shift, x, y);
}

void TKvSkinCalendar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    const TPoint p(x, y);
    // A double click on the current cell's stored rect fires OnDblClick with the cell and its
    // reminders, before the base class handles the press.
    if (button == mbLeft && (shift & ssDouble) && current_ && current_->Rect.Contains(p))
        FireEvent(OnDblClick, this, *current_, current_->CustomDefInfoList);
    // The base handler can run events that free the control, so nothing more is done once it is
    // gone.
    QPointer<TKvSkinCalendar> guard(this);
    TKvSkinPopUpControl::MouseDown(button, shift, x, y);
    if (!guard)
        return;
    hint_->HideHint();
    // leftHeld_ turns on drag picking in MouseMove.
    leftHeld_ = button == mbLeft;
    if (!IsPopup() && CanFocus())
        SetFocus();
    if (todayHot_) {
        todayPressed_ = true;
        InvalidateRect(todayRect_);
        return;
    }
    pressedButton_ = ButtonAt(p, true);
    if (pressedButton_ != cbNone) {
        InvalidateRect(buttons_[pressedButton_]);
        return;
    }
    // hot_ comes from the last mouse move; pressing the current day does nothing.
    if (dayArea_.Contains(p) && hot_ && hot_ != current_)
        PickCell(hot_);
}

void TKvSkinCalendar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    QPointer<TKvSkinCalendar> guard(this);
    TKvSkinPopUpControl::MouseUp(button, shift, x, y);
    if (!guard)
        return;
    leftHeld_ = false;
    if (todayPressed_) {
        todayPressed_ = false;
        InvalidateRect(todayRect_);
        InvalidateSignAndYear();
        // Today runs only if the pointer is still on the button at release, so moving off cancels
        // it.
        if (todayHot_)
            Today();
    } else if (pressedButton_ != cbNone) {
        const TKvCalendarButton pressed = pressedButton_;
        pressedButton_ = cbNone;
        InvalidateRect(buttons_[pressed]);
        // The pressed button's value indexes this table, so the enum's first four values must run
        // previous year, previous month, next month, next year; IncMonth by -12, for example, goes
        // back a year.
        static constexpr int kMonths[] = {-12, -1, 1, 12};
        SetDate(kv::IncMonth(date_, kMonths[pressed]));
    }
    // SetDate and Today fire OnChange, whose handlers can free the control.
    if (!guard)
        return;
    // In a popup, a day picked by a press or a drag closes the popup on release.
    if (dayPicked_ && IsPopup()) {
        dayPicked_ = false;
        ClosePopup();
    }
}

void TKvSkinCalendar::MouseLeave()
{
    // (-1, -1) marks the pointer as outside the control.
    pointer_ = TPoint(-1, -1);
    if (hotButton_ != cbNone)
        InvalidateRect(buttons_[hotButton_]);
    hotButton_ = cbNone;
    if (todayHot_)
        InvalidateRect(todayRect_);
    todayHot_ = false;
    if (hot_) {
        hot_->IsHot = false;
        InvalidateCell(hot_);
        hot_ = nullptr;
    }
    hint_->ShowHintFor(nullptr, this);
    TKvSkinPopUpControl::MouseLeave();
}

void TKvSkinCalendar::KeyDown(unsigned short& key, TShiftState shift)
{
    switch (key) {
    // TDateTime counts in days: left and right move a day, up and down a week, and crossing a
    // month rebuilds it through SetDate. The key is not cleared, so the base class still gets it.
    case VK_LEFT: SetDate(date_ - 1); break;
    case VK_UP: SetDate(date_ - 7); break;
    case VK_RIGHT: SetDate(date_ + 1); break;
    case VK_DOWN: SetDate(date_ + 7); break;
    default: break;
    }
    TKvSkinPopUpControl::KeyDown(key, shift);
}

// ---- TKvCalendarHint

TKvCalendarHint::TKvCalendarHint(TKvSkinCalendar* calendar) : calendar_(calendar) { AutoSize = false; }

bool TKvCalendarHint::HasHint(const void* item)
{
    // item is a TDateCell; only cells with a lunar year text have a hint.
    return item && !static_cast<const TDateCell*>(item)->CnYear.isEmpty();
}

QString TKvCalendarHint::GetHintText(const void* item)
{
    return item ? static_cast<const TDateCell*>(item)->CnDay : QString();
}
