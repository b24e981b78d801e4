// The skinned month calendar with the Chinese lunar calendar (TKvSkinCalendar), the hint of the day under the
// pointer (TKvCalendarHint) and the date field that drops the calendar down (TKvDateEdit).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "KvCalendarUse.h"
#include "KvCommonTypes.h"
#include "KvSkinCtrlBase.h"
#include "KvSkinHint.h"
#include "Mask.h"
#include "SysUtils.h"

class TKvSkinCalendar;

// A reminder of a day, shown in its cell and in its hint.
struct TKvReminder {
    QString Title;
    QString Info;
    kv::TDateTime Time = 0;
};

// One cell of the calendar's grid: a weekday name (row 0) or a day (rows 1 to 6).
struct TDateCell {
    bool IsWeekCell = false;
    int Day = -1;              // day of the month, -1 for an empty cell; 0..6 (Sunday..Saturday) in the weekday row
    kv::TDateTime Date = 0;    // midnight
    TRect Rect;                // set at painting
    bool IsCurrent = false;
    bool IsHot = false;
    // The day's texts, each cut to the field's length in GBK bytes at a whole character.
    QString CnYear;            // 6 bytes
    QString CnMonth;           // 4
    QString CnDay;             // 4
    QString GzYear;            // 6
    QString GzMonth;           // 6
    QString GzDay;             // 6
    QString Animal;            // 4
    QString EraName;           // 255
    QString SolarTerm;         // 255
    QString CnHoliday;         // 255
    QString Holiday;           // 255
    QString MemorialDay;       // 255
    QString Xz;                // 10
    std::vector<const TKvReminder*> CustomDefInfoList; // the day's reminders
};

// Copies the texts of the day information into the cell, each cut to its field's length.
void FillDateCell(TDateCell& cell, const TKvCalendarInfo& info);

using TBuildDateEvent = std::function<void(TObject* sender, TDateCell& cell)>;
// DefaultDraw comes in true; a handler that clears it draws the cell itself.
using TDrawCellEvent = std::function<void(TObject* sender, const TDateCell& cell, bool& defaultDraw)>;
using TDateCellDblClickEvent =
    std::function<void(TObject* sender, const TDateCell& cell, const std::vector<const TKvReminder*>& reminders)>;

// The hint of a day cell: a 250 x 200 page with the day's festivals, solar term, sign, history and reminders.
class TKvCalendarHint : public TKvHintInfo {
public:
    explicit TKvCalendarHint(TKvSkinCalendar* calendar);

    bool HasHint(const void* item) override;        // a day cell whose lunar year is known
    QString GetHintText(const void* item) override; // the cell's lunar day

protected:
    void DrawHintText() override;

private:
    TKvSkinCalendar* calendar_;
};

// The navigation buttons of the title.
enum TKvCalendarButton { cbNone = -1, cbPrevYear, cbPrevMonth, cbNextMonth, cbNextYear };

class TKvSkinCalendar : public TKvSkinPopUpControl {
public:
    explicit TKvSkinCalendar(TComponent* owner);
    ~TKvSkinCalendar() override;

    kv::TDateTime Date() const { return date_; }
    void SetDate(kv::TDateTime value);
    // Sets the date to now and fires OnTodayBtnClick.
    virtual void Today();
    // Adds a reminder of the given moment; its day shows it.
    void AddReminder(const QString& title, const QString& info, kv::TDateTime time);

    TKvCalendarHint& DateCellHint() { return *hint_; }

    int TitleH() const { return titleH_; }
    void SetTitleH(int value);
    int BtmH() const { return btmH_; }
    void SetBtmH(int value);
    int WeekH() const { return weekH_; }
    void SetWeekH(int value);
    TColor TitleColor() const { return titleColor_; }
    void SetTitleColor(TColor value);
    TColor BottomColor() const { return bottomColor_; }
    void SetBottomColor(TColor value);
    TColor WeekColor() const { return weekColor_; }
    void SetWeekColor(TColor value);
    TColor WeekendColor() const { return weekendColor_; }
    void SetWeekendColor(TColor value);
    const TFont& TitleFont() const { return titleFont_; }
    void SetTitleFont(const TFont& value);
    const TFont& CnTitleFont() const { return cnTitleFont_; }
    void SetCnTitleFont(const TFont& value);
    const TFont& WeekFont() const { return weekFont_; }
    void SetWeekFont(const TFont& value);
    TColor CustomDefineColor() const { return customDefineColor_; }
    void SetCustomDefineColor(TColor value);
    bool ShowCnTitleDate() const { return showCnTitleDate_; }
    void SetShowCnTitleDate(bool value);
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value);
    TPicture& BackGround() { return background_; }
    void SetBackGround(const TPicture& value);
    bool Center() const { return center_; }
    void SetCenter(bool value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    bool BackPicTransparent() const { return backPicTransparent_; } // kept; drawing does not consult it
    void SetBackPicTransparent(bool value);
    std::uint8_t AlphaBlend() const { return alphaBlend_; }
    void SetAlphaBlend(std::uint8_t value);
    bool ShowBackYearMonth() const { return showBackYearMonth_; }
    void SetShowBackYearMonth(bool value);
    bool ShowGrid() const { return showGrid_; }
    void SetShowGrid(bool value);
    bool ShowTodayBtn() const { return showTodayBtn_; }
    void SetShowTodayBtn(bool value);
    TColor ColorArrowBegin() const { return colorArrowBegin_; }
    void SetColorArrowBegin(TColor value);
    TColor ColorArrowEnd() const { return colorArrowEnd_; }
    void SetColorArrowEnd(TColor value);
    TColor ColorBackYear() const { return colorBackYear_; }
    void SetColorBackYear(TColor value);
    TColor ColorBackXz() const { return colorBackXz_; }
    void SetColorBackXz(TColor value);
    TColor ColorBackGzYear() const { return colorBackGzYear_; }
    void SetColorBackGzYear(TColor value);
    TColor ColorBackMonth() const { return colorBackMonth_; }
    void SetColorBackMonth(TColor value);
    TColor ColorCnDate() const { return colorCnDate_; }
    void SetColorCnDate(TColor value);
    TColor ColorHoliday() const { return colorHoliday_; }
    void SetColorHoliday(TColor value);
    TColor ColorcnSolarTerm() const { return colorCnSolarTerm_; }
    void SetColorcnSolarTerm(TColor value);

    TBuildDateEvent OnBuildDate;
    TDateCellDblClickEvent OnDblClick; // a double click in the current cell
    TNotifyEvent OnTodayBtnClick;
    TNotifyEvent OnChange;
    TDrawCellEvent OnDrawWeek;

    // ---- the grid and the layout as they stand
    const TDateCell& Cell(int row, int column) const { return cells_[size_t(row)][size_t(column)]; }
    const TDateCell* CurrentCell() const { return current_; }
    const TDateCell* HotCell() const { return hot_; }
    TRect DayArea() const { return dayArea_; }
    TRect ButtonRect(TKvCalendarButton button) const { return buttons_[size_t(button)]; }
    TRect TodayRect() const { return todayRect_; }
    TRect FooterRect() const;
    // The cell rectangles of the grid (what painting stores in the cells).
    TRect CellRect(int row, int column) const;
    // The footer's text: era or date, lunar month and day, weekday.
    QString FooterText() const;
    // The title's lines: the month, and the lunar line of the current day.
    QString TitleText() const;
    QString TitleLunarText() const;
    // Where the two title lines are drawn when the lunar line shows: the month above, the lunar line below.
    TRect TitleMonthRect() const;
    TRect TitleLunarRect() const;
    // The frame colour in use: the "TabControl" image's pixel (2, its height - 1), else FrameColor.
    TColor FrameColorInUse() const;

protected:
    void WndProc(TMessage& message) override;
    void Paint() override;
    void EraseBackground(TCanvas&) override {}
    void Resize() override;
    void FontChanged() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseLeave() override;
    void KeyDown(unsigned short& key, TShiftState shift) override;

private:
    friend class TKvCalendarHint;

    void LayoutParts();
    void TitleLines(TRect& month, TRect& lunar) const;
    void BuildMonth();
    void CollectReminders(TDateCell& cell);
    TDateCell* DayCellAt(const TPoint& p);
    TKvCalendarButton ButtonAt(const TPoint& p, bool widenMonths) const;
    void PickCell(TDateCell* cell);
    void MoveCurrent(TDateCell* cell);
    int LineHeight(const TFont& font);
    void RenewLineHeights();

    void InvalidateCell(const TDateCell* cell);
    void InvalidateTitle();
    void InvalidateWeekRow();
    void InvalidateDayArea();
    void InvalidateFooter();
    void InvalidateSignAndYear();

    // ---- painting (KvSkinCalendarPaint.cpp)
    void DrawAll(TCanvas& canvas);
    void DrawTitle(TCanvas& canvas);
    void DrawNavButton(TCanvas& canvas, TKvCalendarButton button);
    void DrawWeekRow(TCanvas& canvas);
    void DrawBackground(TCanvas& canvas);
    void DrawDays(TCanvas& canvas);
    void DrawDayCell(TCanvas& canvas, TDateCell& cell, int column);
    void DrawFooter(TCanvas& canvas);
    void DrawTodayButton(TCanvas& canvas);
    void DrawButtonFace(TCanvas& canvas, const TRect& rect, bool pressed);
    TColor ClientFill() const;

    std::array<std::array<TDateCell, 7>, 7> cells_{};
    TDateCell* current_ = nullptr;
    TDateCell* hot_ = nullptr;
    TPoint pointer_{-1, -1};
    TKvCalendarButton hotButton_ = cbNone;
    TKvCalendarButton pressedButton_ = cbNone;
    bool todayHot_ = false;
    bool todayPressed_ = false;
    bool leftHeld_ = false;
    bool dayPicked_ = false;
    std::vector<std::unique_ptr<TKvReminder>> reminders_;
    TKvCalendarInfo info_;
    std::unique_ptr<TKvCalendarHint> hint_;
    TBitmap buffer_;
    TBitmap backBitmap_;
    int titleLineH_ = 0;
    int cnTitleLineH_ = 0;
    int fontLineH_ = 0;
    TKvControlSkinManager* toolBtn_ = nullptr;  // looked up
    TKvControlSkinManager* skinForm_ = nullptr; // looked up

    kv::TDateTime date_ = 0;
    TRect dayArea_;
    std::array<TRect, 4> buttons_{};
    TRect todayRect_;

    int titleH_ = 45;
    int btmH_ = 30;
    int weekH_ = 20;
    TColor titleColor_ = clWhite;
    TColor bottomColor_ = clWhite;
    TColor weekColor_ = clWhite;
    TColor weekendColor_ = clRed;
    TFont titleFont_;
    TFont cnTitleFont_;
    TFont weekFont_;
    TColor customDefineColor_ = RGB(64, 0, 128);
    bool showCnTitleDate_ = false;
    TColor frameColor_ = RGB(127, 157, 185);
    TPicture background_;
    bool center_ = true;
    bool stretch_ = false;
    bool backPicTransparent_ = true;
    std::uint8_t alphaBlend_ = 50;
    bool showBackYearMonth_ = true;
    bool showGrid_ = true;
    bool showTodayBtn_ = true;
    TColor colorArrowBegin_ = RGB(216, 242, 251);
    TColor colorArrowEnd_ = RGB(131, 196, 240);
    TColor colorBackYear_ = RGB(255, 232, 221);
    TColor colorBackXz_ = RGB(255, 179, 255);
    TColor colorBackGzYear_ = RGB(128, 128, 255);
    TColor colorBackMonth_ = RGB(235, 235, 235);
    TColor colorCnDate_ = clGreen;
    TColor colorHoliday_ = RGB(255, 128, 0);
    TColor colorCnSolarTerm_ = RGB(83, 83, 255);
};

// The date field: a masked edit with the date as "YYYY-MM-DD" and a button that drops down a month calendar,
// which holds the date.
class TKvDateEdit : public TKvCustomcontrol {
public:
    explicit TKvDateEdit(TComponent* owner);

    void SetParent(TWinControl* parent) override;

    kv::TDateTime GetDate() const { return calendar_->Date(); }
    // The field shows the date set, also when the calendar held it already.
    void SetDate(kv::TDateTime value);
    // For a caller about to read the date: whether the field shows the date it holds. A text that names no day or
    // is partly typed is told once in the error box and the date held is shown again (false); a wholly blank field
    // means the date held, which it shows again.
    bool CheckDateText();
    // Shows the calendar below the field, or above it near the bottom of the desktop.
    void DropDown();

    TNotifyEvent OnDateChange;
    TDrawButtonEvent OnDrawButton;
    const TBuildDateEvent& OnBuildDate() const { return calendar_->OnBuildDate; }
    void SetOnBuildDate(TBuildDateEvent handler) { calendar_->OnBuildDate = std::move(handler); }
    TColor FrameColor() const { return frameColor_; }
    void SetFrameColor(TColor value) { frameColor_ = value; }

    TKvSkinCalendar* Calendar() const { return calendar_; }
    TMaskEdit* Edit() const { return edit_; }
    TRect ButtonRect() const { return buttonRect_; }
    TRect TextRect() const { return textRect_; }

    // ---- the calendar's look, with its defaults but TitleH 36, a title font of 9 and the lunar title line
    int TitleH() const { return calendar_->TitleH(); }
    void SetTitleH(int v) { calendar_->SetTitleH(v); }
    int BtmH() const { return calendar_->BtmH(); }
    void SetBtmH(int v) { calendar_->SetBtmH(v); }
    int WeekH() const { return calendar_->WeekH(); }
    void SetWeekH(int v) { calendar_->SetWeekH(v); }
    TColor TitleColor() const { return calendar_->TitleColor(); }
    void SetTitleColor(TColor v) { calendar_->SetTitleColor(v); }
    TColor BottomColor() const { return calendar_->BottomColor(); }
    void SetBottomColor(TColor v) { calendar_->SetBottomColor(v); }
    TColor WeekColor() const { return calendar_->WeekColor(); }
    void SetWeekColor(TColor v) { calendar_->SetWeekColor(v); }
    TColor WeekendColor() const { return calendar_->WeekendColor(); }
    void SetWeekendColor(TColor v) { calendar_->SetWeekendColor(v); }
    const TFont& TitleFont() const { return calendar_->TitleFont(); }
    void SetTitleFont(const TFont& v) { calendar_->SetTitleFont(v); }
    const TFont& CnTitleFont() const { return calendar_->CnTitleFont(); }
    void SetCnTitleFont(const TFont& v) { calendar_->SetCnTitleFont(v); }
    const TFont& WeekFont() const { return calendar_->WeekFont(); }
    void SetWeekFont(const TFont& v) { calendar_->SetWeekFont(v); }
    TColor CustomDefineColor() const { return calendar_->CustomDefineColor(); }
    void SetCustomDefineColor(TColor v) { calendar_->SetCustomDefineColor(v); }
    bool ShowCnTitleDate() const { return calendar_->ShowCnTitleDate(); }
    void SetShowCnTitleDate(bool v) { calendar_->SetShowCnTitleDate(v); }
    TPicture& BackGround() { return calendar_->BackGround(); }
    void SetBackGround(const TPicture& v) { calendar_->SetBackGround(v); }
    bool Center() const { return calendar_->Center(); }
    void SetCenter(bool v) { calendar_->SetCenter(v); }
    bool Stretch() const { return calendar_->Stretch(); }
    void SetStretch(bool v) { calendar_->SetStretch(v); }
    bool BackPicTransparent() const { return calendar_->BackPicTransparent(); }
    void SetBackPicTransparent(bool v) { calendar_->SetBackPicTransparent(v); }
    std::uint8_t AlphaBlend() const { return calendar_->AlphaBlend(); }
    void SetAlphaBlend(std::uint8_t v) { calendar_->SetAlphaBlend(v); }
    bool ShowBackYearMonth() const { return calendar_->ShowBackYearMonth(); }
    void SetShowBackYearMonth(bool v) { calendar_->SetShowBackYearMonth(v); }
    bool ShowGrid() const { return calendar_->ShowGrid(); }
    void SetShowGrid(bool v) { calendar_->SetShowGrid(v); }
    bool ShowTodayBtn() const { return calendar_->ShowTodayBtn(); }
    void SetShowTodayBtn(bool v) { calendar_->SetShowTodayBtn(v); }
    TColor ColorArrowBegin() const { return calendar_->ColorArrowBegin(); }
    void SetColorArrowBegin(TColor v) { calendar_->SetColorArrowBegin(v); }
    TColor ColorArrowEnd() const { return calendar_->ColorArrowEnd(); }
    void SetColorArrowEnd(TColor v) { calendar_->SetColorArrowEnd(v); }
    TColor ColorBackYear() const { return calendar_->ColorBackYear(); }
    void SetColorBackYear(TColor v) { calendar_->SetColorBackYear(v); }
    TColor ColorBackXz() const { return calendar_->ColorBackXz(); }
    void SetColorBackXz(TColor v) { calendar_->SetColorBackXz(v); }
    TColor ColorBackGzYear() const { return calendar_->ColorBackGzYear(); }
    void SetColorBackGzYear(TColor v) { calendar_->SetColorBackGzYear(v); }
    TColor ColorBackMonth() const { return calendar_->ColorBackMonth(); }
    void SetColorBackMonth(TColor v) { calendar_->SetColorBackMonth(v); }
    TColor ColorCnDate() const { return calendar_->ColorCnDate(); }
    void SetColorCnDate(TColor v) { calendar_->SetColorCnDate(v); }
    TColor ColorHoliday() const { return calendar_->ColorHoliday(); }
    void SetColorHoliday(TColor v) { calendar_->SetColorHoliday(v); }
    TColor ColorcnSolarTerm() const { return calendar_->ColorcnSolarTerm(); }
    void SetColorcnSolarTerm(TColor v) { calendar_->SetColorcnSolarTerm(v); }

    // ---- the text rules, after the format settings
    // The edit mask of the short date format: "!0000/99/99;1; " for yyyy-MM-dd and yyyy/M/d.
    static QString BuildEditMask();
    // Whether a text the typing would make can still become a date (blanks mark places not yet filled).
    static bool IsAcceptableText(const QString& text);
    // Whether the text is filled and each part within its bounds.
    static bool IsCompleteDate(const QString& text);
    // A date with a month name (year and day as numbers).
    static kv::TDateTime TextToDate(const QString& text);
    // The month of a month name of the format settings; 1 when none matches.
    static int MonthFromName(const QString& name);

    virtual void DrawButton(TCanvas& canvas);

protected:
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void SkinChanged() override;

private:
    void LayoutParts();
    QString CandidateText(QChar key) const;
    void EditKeyPress(QChar& key);
    void EditChange();
    void ApplyText(const QString& text);
    bool TellImpossibleText();
    void FieldLeft();
    void CalendarChange();
    void CalendarToday();
    void ShowDateText();

    TMaskEdit* edit_;
    TKvSkinCalendar* calendar_;
    TKvControlSkinManager* editImage_ = nullptr; // looked up
    TRect buttonRect_;
    TRect textRect_;
    int buttonWidth_ = 20;
    bool overControl_ = false;
    bool overButton_ = false;
    bool pressed_ = false;
    TColor frameColor_ = RGB(200, 200, 200);
    TKvPopupOpener opener_; // a press on the button that closed the calendar does not open it again
};
