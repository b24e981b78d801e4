// Painting of the month calendar and its day hint.
#include "KvSkinCalendar.h"

#include "KvCommonFuncs.h"

namespace {

// Gradient colours of the mark behind the current day's cell. DrawDayCell fills it left to right
// from kCurrentBegin to kCurrentEnd.
constexpr TColor kCurrentBegin = RGB(208, 226, 116);
constexpr TColor kCurrentEnd = RGB(167, 195, 74);
// Each day-cell line is a single line, centred both ways and cut with an ellipsis when too wide.
// An & is shown as itself rather than taken as an accelerator prefix.
constexpr unsigned kCellText = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;

// Height of the skin form's title, or 31 without a skin manager. ClientFill and DrawWeekRow sample
// skin pixels at rows measured from this height.
int SkinTitleHeight() { return SkinManagers ? SkinManagers->Config().GetTitleHeight() : 31; }

void Line(TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

// Frame and Fill both leave the canvas brush set to the given solid colour. Text switches the
// brush back to clear before it draws.
void Frame(TCanvas& canvas, const TRect& r, TColor color)
{
    canvas.Brush = {color, bsSolid};
    canvas.FrameRect(r);
}

void Fill(TCanvas& canvas, const TRect& r, TColor color)
{
    canvas.Brush = {color, bsSolid};
    canvas.FillRect(r);
}

// The clear brush makes the text lie over whatever is already painted, with no filled box behind
// it.
void Text(TCanvas& canvas, const QString& text, TRect r, unsigned flags)
{
    canvas.Brush.Style = bsClear;
    canvas.DrawText(text, r, flags);
}

// True when any of the four day texts is set. DrawDayCell walks the holiday and term lines only
// then.
bool HasDayTexts(const TDateCell& cell)
{
    return !cell.SolarTerm.isEmpty() || !cell.CnHoliday.isEmpty() || !cell.Holiday.isEmpty() ||
           !cell.MemorialDay.isEmpty();
}

} // namespace

// ---- TKvSkinCalendar

TColor TKvSkinCalendar::ClientFill() const
{
    // The body colour is the skin form's pixel at column 2, 17 rows below its title (row 48 with
    // the default title height of 31). Without a skin form it is the control colour.
    return skinForm_ ? skinForm_->GetPixel(2, SkinTitleHeight() + 17) : Color();
}

// Everything is painted into buffer_, sized to the control on each paint so it follows resizes.
// The buffer is then copied to the screen in one draw, so no half-painted layer ever shows.
void TKvSkinCalendar::Paint()
{
    buffer_.SetSize(Width(), Height());
    DrawAll(buffer_.Canvas());
    Canvas().Draw(0, 0, buffer_);
}

// Each step paints over the ones before it, so the client fill comes first and the outer frame
// last, over the edge pixels of the title and footer. The grid frame comes after the days so cell
// fills cannot cover it. DrawBackground blends into buffer_ itself, which is this canvas when
// called from Paint.
void TKvSkinCalendar::DrawAll(TCanvas& canvas)
{
    const TRect client = Rect(0, 0, Width(), Height());
    Fill(canvas, client, ClientFill());
    DrawTitle(canvas);
    DrawWeekRow(canvas);
    DrawBackground(canvas);
    DrawDays(canvas);
    if (showGrid_)
        Frame(canvas, dayArea_.Inflate(2, 2), FrameColorInUse());
    DrawFooter(canvas);
    Frame(canvas, client, FrameColorInUse());
}

// The title band is the skin's tab image part (source columns 0 to 2, rows 4 to its height minus
// 1) stretched over the band; without a tab image it is solid titleColor_. On top go the month
// title, an optional lunar line beneath it in its own font, and the four navigation buttons.
void TKvSkinCalendar::DrawTitle(TCanvas& canvas)
{
    const TRect title = Rect(0, 0, Width(), titleH_);
    if (const TKvControlSkinManager* tab = SkinManager())
        tab->DrawPart(canvas, Rect(0, 4, 2, tab->GetHeight() - 1), title);
    else
        Fill(canvas, title, titleColor_);
    canvas.Font = titleFont_;
    if (showCnTitleDate_) {
        TRect month, lunar;
        // TitleLines fills the two line rectangles inside the title band. The lunar line is drawn
        // in cnTitleFont_.
        TitleLines(month, lunar);
        Text(canvas, TitleText(), month, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
        canvas.Font = cnTitleFont_;
        Text(canvas, TitleLunarText(), lunar, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
    } else {
        Text(canvas, TitleText(), title, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
    for (TKvCalendarButton button : {cbPrevYear, cbPrevMonth, cbNextMonth, cbNextYear})
        DrawNavButton(canvas, button);
}

// Only the hot button gets a face; the others show just their arrow. A face counts as pressed
// while this button is also the pressed one and the left button is still held. A pressed gradient
// swaps its two colours.
void TKvSkinCalendar::DrawNavButton(TCanvas& canvas, TKvCalendarButton button)
{
    const TRect r = buttons_[button];
    const TColor frame = FrameColorInUse();
    if (button == hotButton_) {
        const bool pressed = pressedButton_ == button && leftHeld_;
        if (toolBtn_) {
            DrawButtonFace(canvas, r, pressed);
        } else {
            GradientFillRect(canvas, r, gdHorizontalEnd, pressed ? colorArrowEnd_ : colorArrowBegin_,
                             pressed ? colorArrowBegin_ : colorArrowEnd_, 1);
            Frame(canvas, r, frame);
        }
    }
    // Triangles 5 wide and 10 high, as five vertical lines; two on the year buttons.
    const int count = button == cbPrevYear || button == cbNextYear ? 2 : 1;
    const bool left = button == cbPrevYear || button == cbPrevMonth;
    // This centres the arrows in the button. For example, a 21-wide year button holds 10 pixels of
    // arrows, so x0 = Left + (21 − 10) / 2 = Left + 5.
    const int x0 = r.Left + (r.Width() - 5 * count) / 2;
    const int cy = r.Top + r.Height() / 2;
    canvas.Pen = {frame, 1, psSolid};
    for (int t = 0; t < count; ++t)
        for (int i = 0; i < 5; ++i) {
            // Left arrows grow from half 1 to 5, so their point is at the left; right arrows
            // shrink from 5 to 1. Each vertical line spans cy − half to cy + half.
            const int half = left ? i + 1 : 5 - i;
            const int x = x0 + t * 5 + i;
            Line(canvas, x, cy - half, x, cy + half);
        }
}

// Draws the tool-button image in nine slices. Source rows 0–6, 6–29 and 29–39 map to the top 6
// pixels, a stretched middle and the bottom 10 pixels. Columns map to two 7-pixel caps and a
// stretched middle. The normal face takes its columns from the left half of the image and the
// pressed face from the right, and the image's top-left pixel is the transparent key.
void TKvSkinCalendar::DrawButtonFace(TCanvas& canvas, const TRect& r, bool pressed)
{
    const TKvControlSkinManager& image = *toolBtn_;
    const int w = image.GetWidth();
    const TColor key = image.GetPixel(0, 0);
    const int srcRows[4] = {0, 6, 29, 39};
    const int dstRows[4] = {r.Top, r.Top + 6, r.Bottom - 10, r.Bottom};
    const int srcCols[3][2] = {{pressed ? 39 : 0, pressed ? 46 : 7},
                               {pressed ? 46 : 7, pressed ? 56 : 17},
                               {pressed ? w - 7 : w / 2 - 7, pressed ? w : w / 2}};
    const int dstCols[3][2] = {{r.Left, r.Left + 7}, {r.Left + 7, r.Right - 7}, {r.Right - 7, r.Right}};
    for (int band = 0; band < 3; ++band)
        for (int col = 0; col < 3; ++col)
            image.DrawTransparent(canvas, Rect(srcCols[col][0], srcRows[band], srcCols[col][1], srcRows[band + 1]),
                                  Rect(dstCols[col][0], dstRows[band], dstCols[col][1], dstRows[band + 1]), key,
                                  false);
}

// Draws the weekday header row, one pixel wider than the day area on each side. Skinned, it is a
// gradient between two skin-form pixels; otherwise it is weekColor_. Row 0 of cells_ holds the
// header cells, and an OnDrawWeek handler takes over a cell by clearing defaultDraw.
void TKvSkinCalendar::DrawWeekRow(TCanvas& canvas)
{
    const TRect row = Rect(dayArea_.Left - 1, dayArea_.Top, dayArea_.Right + 1, dayArea_.Top + weekH_);
    if (skinForm_) {
        const int th = SkinTitleHeight();
        GradientFillRect(canvas, row, gdHorizontalEnd, skinForm_->GetPixel(3, th + 2), skinForm_->GetPixel(2, th + 17),
                         1);
    } else {
        Fill(canvas, row, weekColor_);
    }
    if (showGrid_) {
        const TColor frame = FrameColorInUse();
        Frame(canvas, row, frame);
        canvas.Pen = {frame, 1, psSolid};
        // The line one pixel above the row's bottom separates the header from the first day row.
        Line(canvas, row.Left, row.Bottom - 1, row.Right, row.Bottom - 1);
    }
    for (int column = 0; column < 7; ++column) {
        TDateCell& cell = cells_[0][size_t(column)];
        cell.Rect = CellRect(0, column);
        bool defaultDraw = true;
        FireEvent(OnDrawWeek, this, cell, defaultDraw);
        if (!defaultDraw)
            continue;
        canvas.Font = weekFont_;
        // Columns 0 and 6 take the weekend colour, here and in DrawDayCell.
        if (column == 0 || column == 6)
            canvas.Font.Color = weekendColor_;
        Text(canvas, kv::FormatSettings.LongDayNames[size_t(column)], cell.Rect,
             DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    }
}

// The picture is composed on backBitmap_ over white, then blended into buffer_ by alphaBlend_.
// Center alone places it unscaled in the middle. Stretch fits it through FitRect, centred when
// center_ is also set. With neither flag it goes at the top left.
void TKvSkinCalendar::DrawBackground(TCanvas& canvas)
{
    const TGraphic* picture = background_.Graphic();
    if (picture && !picture->Empty()) {
        backBitmap_.SetSize(Width(), Height());
        TCanvas& back = backBitmap_.Canvas();
        Fill(back, Rect(0, 0, Width(), Height()), clWhite);
        if (center_ && !stretch_) {
            back.Draw((Width() - picture->Width()) / 2, (Height() - picture->Height()) / 2, *picture);
        } else if (stretch_) {
            const TRect fit = TKvHintInfo::FitRect(picture->Width(), picture->Height(), Width(), Height(), center_);
            if (!fit.IsEmpty())
                back.StretchDraw(fit, *picture);
        } else {
            back.Draw(0, 0, *picture);
        }
        BlendBitmap(buffer_, backBitmap_, TPoint(0, 0), alphaBlend_, clNone);
    }
    // The big year and month lie over the picture but under the days, which DrawAll paints next.
    if (!showBackYearMonth_)
        return;
    int year, month, day;
    KvCalendarUse::DecodeDate(date_, year, month, day);
    const int middle = dayArea_.Top + dayArea_.Height() / 2;
    TFont big;
    big.Name = QStringLiteral("Arial Black");
    big.SetSize(48);
    big.Color = colorBackYear_;
    canvas.Font = big;
    // The year fills the upper half of the day area, moved 6 pixels down toward the middle. The
    // month, at 90 points, fills the lower half.
    Text(canvas, QString::number(year), Rect(dayArea_.Left, dayArea_.Top, dayArea_.Right, middle).Offset(0, 6),
         DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    big.SetSize(90);
    big.Color = colorBackMonth_;
    canvas.Font = big;
    Text(canvas, QString::number(month), Rect(dayArea_.Left, middle, dayArea_.Right, dayArea_.Bottom),
         DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

void TKvSkinCalendar::DrawDays(TCanvas& canvas)
{
    // Six day rows share the height left below the header. For example, a 262-high area with a
    // 22-high header gives h = 40; integer division leaves any remainder at the bottom.
    const int h = (dayArea_.Height() - weekH_) / 6;
    const int w = dayArea_.Width() / 7;
    // Starting one pixel up makes the first grid line overlap the header's bottom line.
    const int firstTop = dayArea_.Top + weekH_ - 1;
    if (showGrid_) {
        canvas.Pen = {FrameColorInUse(), 1, psSolid};
        // Six vertical lines separate seven columns and five horizontal lines separate six rows.
        // The outer edges come from the frame DrawAll draws around the area.
        for (int column = 0; column < 6; ++column) {
            const int x = dayArea_.Left + (column + 1) * w;
            Line(canvas, x, firstTop, x, dayArea_.Bottom);
        }
        for (int row = 1; row < 6; ++row) {
            const int y = firstTop + row * h;
            Line(canvas, dayArea_.Left, y, dayArea_.Right, y);
        }
    }
    for (int row = 1; row <= 6; ++row)
        for (int column = 0; column < 7; ++column) {
            // Rows 1 to 6 of cells_ form the day grid. Every cell's Rect is refreshed here, but a
            // cell whose Day is 0 or less is left blank.
            TDateCell& cell = cells_[size_t(row)][size_t(column)];
            cell.Rect = CellRect(row, column);
            if (cell.Day > 0)
                DrawDayCell(canvas, cell, column);
        }
    if (!current_)
        return;
    // Row 6 never reaches its last two columns: they show the current day's sign and year.
    canvas.Font = Font();
    canvas.Font.Color = colorBackXz_;
    Text(canvas, current_->Xz, CellRect(6, 5), kCellText);
    canvas.Font.Color = colorBackGzYear_;
    Text(canvas, current_->GzYear + current_->Animal + QStringLiteral("年"), CellRect(6, 6), kCellText);
}

// The current day's mark is inset one pixel at the top, and at the left except in column 0, so it
// stays off the grid lines. OnDrawWeek fires here too, after the mark, so a handler that clears
// defaultDraw keeps the mark but skips all of the cell's text.
void TKvSkinCalendar::DrawDayCell(TCanvas& canvas, TDateCell& cell, int column)
{
    const TRect r = cell.Rect;
    if (cell.IsCurrent) {
        TRect mark = r;
        mark.Top += 1;
        if (column > 0)
            mark.Left += 1;
        GradientFillRect(canvas, mark, gdHorizontalEnd, kCurrentBegin, kCurrentEnd, 1);
        Frame(canvas, mark, clBlue);
    }
    bool defaultDraw = true;
    FireEvent(OnDrawWeek, this, cell, defaultDraw);
    if (!defaultDraw)
        return;

    // y holds the top of the last drawn line, starting with the bold day number at the cell top.
    const int l = fontLineH_;
    int y = r.Top;
    canvas.Font = Font();
    canvas.Font.Style |= fsBold;
    if (column == 0 || column == 6)
        canvas.Font.Color = weekendColor_;
    Text(canvas, QString::number(cell.Day), Rect(r.Left, y, r.Right, y + l), kCellText);

    // Each further line moves down by its step; the first one below the day number leaves 2 pixels more.
    int step = l + 2;
    bool full = false;
    auto addLine = [&](const QString& text, TColor color, bool bold) {
        if (full || text.isEmpty())
            return;
        // A line is drawn only if its bottom ends at most one pixel below the cell. For example,
        // with l = 12 in a cell from 0 to 40, lines go at y = 14 and y = 26, and a third (ending
        // at 50) sets full. Once full is set, every later line is skipped.
        if (y + step + l >= r.Bottom + 2) {
            full = true;
            return;
        }
        y += step;
        step = l;
        canvas.Font = Font();
        canvas.Font.Color = color;
        if (bold)
            canvas.Font.Style |= fsBold;
        Text(canvas, text, Rect(r.Left, y, r.Right, y + l), kCellText);
    };
    // Lines come in this order: reminder titles in bold, the holiday, the Chinese holiday when it
    // differs, the memorial day unless it equals the holiday ignoring case, then the solar term.
    for (const TKvReminder* reminder : cell.CustomDefInfoList)
        addLine(reminder->Title, customDefineColor_, true);
    if (HasDayTexts(cell)) {
        addLine(cell.Holiday, colorHoliday_, false);
        if (cell.CnHoliday != cell.Holiday)
            addLine(cell.CnHoliday, colorHoliday_, false);
        if (cell.Holiday.isEmpty() || cell.MemorialDay.compare(cell.Holiday, Qt::CaseInsensitive) != 0)
            addLine(cell.MemorialDay, colorHoliday_, false);
        addLine(cell.SolarTerm, colorCnSolarTerm_, false);
    }
    // The lunar day is centred in whatever space is left below the last line. It is drawn only if
    // that space holds a whole line and no earlier line overflowed.
    const TRect rest = Rect(r.Left, y + l, r.Right, r.Bottom);
    if (full || rest.Height() < l)
        return;
    canvas.Font = Font();
    canvas.Font.Color = colorCnDate_;
    Text(canvas, cell.CnDay, rest, kCellText);
}

// The footer is filled with the body colour when skinned, else with bottomColor_. The today button
// comes next, then FooterText right-aligned across the whole footer.
void TKvSkinCalendar::DrawFooter(TCanvas& canvas)
{
    const TRect footer = FooterRect();
    Fill(canvas, footer, skinForm_ ? ClientFill() : bottomColor_);
    if (showTodayBtn_)
        DrawTodayButton(canvas);
    canvas.Font = Font();
    Text(canvas, FooterText(), footer, DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_NOPREFIX);
}

// Without a tool-button image the face is a gradient. Hot and not pressed gives a dark-light-dark
// shine in two halves; pressed runs dark to light; otherwise it runs light to dark. Only this
// unskinned face gets the rounded grey frame, drawn after the text.
void TKvSkinCalendar::DrawTodayButton(TCanvas& canvas)
{
    const TRect r = todayRect_;
    if (toolBtn_) {
        DrawButtonFace(canvas, r, todayPressed_);
    } else {
        const TColor light = RGB(250, 250, 250), dark = RGB(194, 194, 196);
        if (todayHot_ && !todayPressed_) {
            const int middle = r.Top + r.Height() / 2;
            GradientFillRect(canvas, Rect(r.Left, r.Top, r.Right, middle), gdHorizontalEnd, dark, light, 1);
            GradientFillRect(canvas, Rect(r.Left, middle, r.Right, r.Bottom), gdHorizontalEnd, light, dark, 1);
        } else {
            GradientFillRect(canvas, r, gdHorizontalEnd, todayPressed_ ? dark : light, todayPressed_ ? light : dark,
                             1);
        }
    }
    canvas.Font = Font();
    Text(canvas, QStringLiteral("今天"), r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    if (!toolBtn_) {
        canvas.Pen = {RGB(156, 156, 156), 1, psSolid};
        canvas.Brush.Style = bsClear;
        canvas.RoundRect(r, 3, 3);
    }
}

// ---- TKvCalendarHint

void TKvCalendarHint::DrawHintText()
{
    const auto* cell = static_cast<const TDateCell*>(Window().CurrentItem());
    if (!cell)
        return;
    TCanvas& canvas = GetHintBitmap().Canvas();
    const TKvSkinCalendar& cal = *calendar_;
    const int width = GetHintBitmap().Width();
    const int height = GetHintBitmap().Height();
    canvas.Brush.Style = bsClear;
    int y = 0;

    auto setFont = [&](int size, bool bold, TColor color) {
        canvas.Font.Name = QStringLiteral("宋体");
        canvas.Font.SetSize(size);
        canvas.Font.Style = bold ? TFontStyles(fsBold) : TFontStyles(0);
        canvas.Font.Color = color;
    };
    // One line (or a word-wrapped block) 4 pixels below the previous one; returns its rectangle.
    auto line = [&](const QString& text, bool centred, bool wrap) {
        const unsigned align = centred ? DT_CENTER : DT_LEFT;
        // Left-aligned lines keep a 5-pixel margin on each side, while centred lines use the full
        // width. The rectangle starts zero high at y + 4.
        TRect r = Rect(centred ? 0 : 5, y + 4, width - (centred ? 0 : 5), y + 4);
        if (wrap) {
            // DT_CALCRECT only measures: it sets r's bottom to fit the wrapped text at this width.
            // The sides are reset afterwards because the measuring call can change them.
            canvas.DrawText(text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | align);
            r.Left = centred ? 0 : 5;
            r.Right = width - (centred ? 0 : 5);
        } else {
            r.Bottom = r.Top + canvas.TextHeight(text);
        }
        // Drawing into a copy keeps the measured r, which is what moves y and is returned.
        TRect drawn = r;
        canvas.DrawText(text, drawn, (wrap ? DT_WORDBREAK : DT_SINGLELINE) | DT_NOPREFIX | align);
        y = r.Bottom;
        return r;
    };

    setFont(10, true, cal.CnTitleFont().Color);
    const TRect title = line(kv::FormatDateTime(QStringLiteral("yyyy年mm月dd日"), cell->Date), true, false);
    canvas.Pen = {FrameColor, 1, psSolid};
    canvas.MoveTo(3, title.Bottom + 2);
    canvas.LineTo(width - 4, title.Bottom + 2);
    // The next line is placed below the rule rather than below the title.
    y = title.Bottom + 2;

    setFont(9, false, cal.ColorHoliday());
    if (!cell->Holiday.isEmpty())
        line(QStringLiteral("节日： ") + cell->Holiday, true, false);
    if (!cell->CnHoliday.isEmpty())
        line(QStringLiteral("农历节日： ") + cell->CnHoliday, true, false);
    // The term and sign lines keep the 9-point font and change only the colour.
    canvas.Font.Color = cal.ColorcnSolarTerm();
    if (!cell->SolarTerm.isEmpty())
        line(QStringLiteral("24节气： ") + cell->SolarTerm, true, false);
    canvas.Font.Color = cal.ColorBackXz();
    if (!cell->Xz.isEmpty())
        line(QStringLiteral("当前星座： ") + cell->Xz, true, false);

    // The memorial day is listed unless it equals the holiday ignoring case, the same test
    // DrawDayCell uses.
    const bool memorial = !cell->MemorialDay.isEmpty() &&
                          cell->MemorialDay.compare(cell->Holiday, Qt::CaseInsensitive) != 0;
    if (memorial || !cell->EraName.isEmpty()) {
        setFont(9, true, cal.ColorHoliday());
        line(QStringLiteral("其他历史信息： "), false, false);
        setFont(9, false, cal.ColorHoliday());
        if (memorial)
            line(QStringLiteral("    纪念日： ") + cell->MemorialDay, true, false);
        if (!cell->EraName.isEmpty())
            line(QStringLiteral("    古代年号： ") + cell->EraName, true, true);
    }

    setFont(10, true, cal.CustomDefineColor());
    line(QStringLiteral("自定义提醒： "), false, false);
    setFont(9, false, cal.CustomDefineColor());
    if (cell->CustomDefInfoList.empty())
        line(QStringLiteral("   无任何个人提醒信息"), false, false);
    // Each reminder adds three wrapped lines: its title, its info, and its time as two-digit hour
    // and minute. When a line ends lower than 60 pixels above the hint bottom, a row of dots is
    // added and the remaining reminders are dropped, leaving room for the lunar footer.
    for (const TKvReminder* reminder : cell->CustomDefInfoList) {
        const kv::TDateTimeParts time = kv::DecodeDateTime(reminder->Time);
        const QString at =
            QStringLiteral("%1点%2分").arg(time.hour, 2, 10, QChar(u'0')).arg(time.minute, 2, 10, QChar(u'0'));
        bool stop = false;
        for (const QString& text : {QStringLiteral("  ") + reminder->Title + QStringLiteral(":"),
                                    QStringLiteral("    信息: ") + reminder->Info,
                                    QStringLiteral("    触发时间: ") + at}) {
            if (line(text, false, true).Bottom > height - 60) {
                line(QStringLiteral("......."), false, false);
                stop = true;
                break;
            }
        }
        if (stop)
            break;
    }

    setFont(9, false, cal.CnTitleFont().Color);
    // Both footer lines share a bottom edge 3 pixels above the hint bottom: the lunar date on the
    // left, the stem-branch year and month on the right. The rectangle is rebuilt before the
    // second call.
    TRect footer = Rect(4, 0, width - 3, height - 3);
    canvas.DrawText(QStringLiteral("农历：") + cell->CnYear + QStringLiteral("年") + cell->CnMonth + cell->CnDay,
                    footer, DT_SINGLELINE | DT_BOTTOM | DT_LEFT | DT_NOPREFIX);
    footer = Rect(4, 0, width - 3, height - 3);
    canvas.DrawText(cell->GzYear + cell->Animal + QStringLiteral("年  ") + cell->GzMonth + QStringLiteral("月"), footer,
                    DT_SINGLELINE | DT_BOTTOM | DT_RIGHT | DT_NOPREFIX);
}
