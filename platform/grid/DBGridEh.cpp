/*
 * A data-aware grid drawn on a Qt scroll area. Columns (TColumnEh items of TDBGridColumnsEh) name
 * fields of the linked data set and turn their values into text, while a TDataLink passes the data
 * set's events on to the grid. The layout state lives in the scroll area's hidden bars: the
 * vertical value is the top row and the horizontal value is a pixel offset. ScrollStateChanged
 * recomputes draw widths, ranges and the top row, then repaints. Painting renders rows, titles and
 * indicator into an image buffer that is kept while the data set holds its controls back. Keys and
 * mouse move the current record, select columns, sort on a title click and delete after a
 * question.
 */
#include "DBGridEh.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "KvTextRoutines.h"

// When set, it asks the delete question in place of the message box, and its answer decides.
TGridConfirmFunc GridConfirmDelete;

namespace {

// Colour of the row and column lines between data cells; fixed cells draw their own lines.
constexpr TColor kDataLineColor = clSilver;
// Pixels between a cell's edge and its text, used on the left, right and top.
constexpr int kTextInset = 2;

bool AskPlainQuestion(const QString& question)
{
    QMessageBox box(QMessageBox::Question, QString::fromUtf8("询问"), question, QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so Enter alone does not delete.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Fifteen significant digits without trailing zeros, '.' whatever the locale.
std::string NumberText(double value)
{
    char buffer[64];
    // Works like %g with 15 significant digits: 0.1+0.2 shows as 0.3 and 1e20 as 1e+20.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    // A failed conversion gives an empty text.
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string DateTimeText(kv::TDateTime value)
{
    const kv::TDateTimeParts p = kv::DecodeDateTime(value);
    char buffer[48];
    // A value at exactly midnight shows the date alone; any other time adds hours, minutes and
    // seconds.
    if (p.hour == 0 && p.minute == 0 && p.second == 0)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.year, p.month, p.day);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                      p.minute, p.second);
    return buffer;
}

// One line: line breaks and tabs show as blanks.
QString OneLine(QString text)
{
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    return text;
}

// The first field of an order ("Name", "Name DESC") and whether it descends.
std::pair<std::string, bool> FirstOrderField(const std::string& names)
{
    // Only the text before the first ';' counts, trimmed: "Name DESC;Id" gives Name, descending.
    const std::string first(kv::TrimBlanks(std::string_view(names).substr(0, names.find(';'))));
    const std::size_t blank = first.find_last_of(" \t");
    if (blank != std::string::npos) {
        const std::string word = first.substr(blank + 1);
        const std::string name(kv::TrimBlanks(std::string_view(first).substr(0, blank)));
        // A last word other than ASC or DESC stays in the name: "Full Name" gives Full Name,
        // ascending.
        if (kv::SameTextAscii(word, "DESC"))
            return {name, true};
        if (kv::SameTextAscii(word, "ASC"))
            return {name, false};
    }
    return {first, false};
}

} // namespace

// ---- plain functions

QString GridShownText(const QString& text, const QFontMetrics& metrics, int cellWidth)
{
    // The room leaves the inset on both sides and one more pixel: a 60-pixel cell gives 55, and a
    // narrow cell gives 0, never less.
    const int room = std::max(0, cellWidth - 2 * kTextInset - 1);
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    // A text that is too wide is cut with a trailing ellipsis to fit the room.
    return metrics.elidedText(text, Qt::ElideRight, room);
}

std::string FixedPointText(double value, const QString& displayFormat)
{
    const qsizetype point = displayFormat.indexOf(QLatin1Char('.'));
    // Decimals are the count of '0's after the first '.': 0.00 gives 2, #,##0.0 gives 1, 0.0#
    // gives 1, and a format without '.' gives 0.
    const int decimals = point < 0 ? 0 : int(displayFormat.mid(point + 1).count(QLatin1Char('0')));
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // If the fixed form does not fit the buffer, the general form is shown.
    if (error != std::errc())
        return NumberText(value);
    // For -0.004 with 0.00 the digits are -0.00, and the next step turns them into 0.00.
    std::string text(buffer, end);
    // A negative number rounded to zero shows as zero.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string GridCellText(const SqlValue& value, TFieldType type)
{
    // NULL shows as empty whatever the type.
    if (std::holds_alternative<std::monostate>(value))
        return {};
    if (type == ftDateTime) {
        kv::TDateTime when = 0;
        if (const auto* text = std::get_if<std::string>(&value)) {
            // Date-time text that does not parse falls through and shows as stored.
            if (SqlTextToDateTime(*text, when))
                return DateTimeText(when);
        } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
            // A number in a date-time field is taken as the date-time value itself.
            return DateTimeText(double(*i));
        } else if (const auto* d = std::get_if<double>(&value)) {
            return DateTimeText(*d);
        }
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        // A boolean shows True for any non-zero number and False for zero.
        if (type == ftBoolean)
            return *i != 0 ? "True" : "False";
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&value)) {
        if (type == ftBoolean)
            return *d != 0 ? "True" : "False";
        return NumberText(*d);
    }
    if (const auto* text = std::get_if<std::string>(&value))
        return *text;
    // A blob shows as a placeholder, never as its bytes.
    return "(BLOB)";
}

std::vector<int> FitColumnWidths(const std::vector<int>& widths, const std::vector<bool>& fitted, int available,
                                 int lineWidth)
{
    std::vector<int> result = widths;
    // Every column takes a line. Columns not fitted keep their width, and what is left of
    // available is shared among the fitted columns in proportion to their widths, or evenly when
    // those are all zero.
    int taken = 0, fittedSum = 0, fittedCount = 0, last = -1;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        taken += lineWidth;
        if (fitted[i]) {
            fittedSum += std::max(0, widths[i]);
            ++fittedCount;
            last = int(i);
        } else {
            taken += widths[i];
        }
    }
    if (fittedCount == 0)
        return result;
    // When fixed columns and lines already take the whole page, fitted columns get 0.
    const int space = std::max(0, available - taken);
    int given = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (!fitted[i])
            continue;
        const long long share = fittedSum > 0 ? (long long)space * std::max(0, widths[i]) / fittedSum
                                              : space / fittedCount;
        result[i] = int(share);
        given += result[i];
    }
    result[size_t(last)] += space - given; // what rounding left over
    return result;
}

int ColumnsOffset(const std::vector<int>& widths, int lineWidth, int firstVisible, int partialOffset)
{
    int offset = partialOffset;
    for (int i = 0; i < firstVisible && i < int(widths.size()); ++i)
        offset += widths[size_t(i)] + lineWidth;
    return offset;
}

int FirstVisibleColumn(const std::vector<int>& widths, int lineWidth, int offset)
{
    int right = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        right += widths[i] + lineWidth;
        if (right > offset)
            return int(i);
    }
    return int(widths.size());
}

// ---- columns

TDBGridEh* TColumnEh::Grid() const
{
    // Null when the column belongs to no collection; a collection's grid may be null too.
    auto* columns = static_cast<TDBGridColumnsEh*>(Collection());
    return columns ? columns->Grid() : nullptr;
}

TField* TColumnEh::Field() const
{
    TDBGridEh* grid = Grid();
    TDataSet* dataSet = grid ? grid->DataSet() : nullptr;
    // Null without a grid, an active data set or a field name, or when the data set has no such
    // field.
    return dataSet && !fieldName_.empty() ? dataSet->FindField(fieldName_) : nullptr;
}

void TColumnEh::SetFieldName(const std::string& name)
{
    // These setters return early on an equal value, so no change notice goes out for it.
    if (name == fieldName_)
        return;
    fieldName_ = name;
    Changed(false);
}

void TColumnEh::SetTitle(const TColumnTitleEh& title)
{
    // There is no equality check here, so setting a title always notifies.
    title_ = title;
    Changed(false);
}

void TColumnEh::SetTitleCaption(const QString& caption)
{
    if (caption == title_.Caption)
        return;
    title_.Caption = caption;
    Changed(false);
}

void TColumnEh::SetWidth(int width)
{
    // Negative widths are taken as 0.
    width = std::max(0, width);
    if (width == width_)
        return;
    width_ = width;
    Changed(false);
}

void TColumnEh::SetAlignment(TAlignment alignment)
{
    if (alignment == alignment_)
        return;
    alignment_ = alignment;
    Changed(false);
}

void TColumnEh::SetAutoFitColWidth(bool value)
{
    if (value == autoFit_)
        return;
    autoFit_ = value;
    Changed(false);
}

void TColumnEh::SetVisible(bool value)
{
    if (value == visible_)
        return;
    visible_ = value;
    Changed(false);
}

void TColumnEh::Assign(const TPersistent& source)
{
    const auto* other = dynamic_cast<const TColumnEh*>(&source);
    // A source that is not a column is handed to the base class.
    if (!other)
        return TCollectionItem::Assign(source);
    fieldName_ = other->fieldName_;
    title_ = other->title_;
    width_ = other->width_;
    alignment_ = other->alignment_;
    autoFit_ = other->autoFit_;
    visible_ = other->visible_;
    keyList_ = other->keyList_;
    pickList_ = other->pickList_;
    displayFormat_ = other->displayFormat_;
    // All properties are copied first, followed by a single change notice.
    Changed(false);
}

void TColumnEh::SetKeyPickLists(const QStringList& keys, const QStringList& picks)
{
    keyList_ = keys;
    pickList_ = picks;
    // Both lists are taken as they are, always notify, and are matched by position.
    Changed(false);
}

QString TColumnEh::DisplayText(const QString& stored) const
{
    // The stored text, matched exactly and with case, picks the entry at the same position: keys 0
    // and 1 with picks No and Yes show 1 as Yes. No match, or too short a pick list, shows the
    // stored text.
    const qsizetype at = keyList_.indexOf(stored);
    return at >= 0 && at < pickList_.size() ? pickList_[at] : stored;
}

void TColumnEh::SetDisplayFormat(const QString& format)
{
    if (format == displayFormat_)
        return;
    displayFormat_ = format;
    Changed(false);
}

QString TColumnEh::CellText(const SqlValue& value, TFieldType type) const
{
    const bool number = type == ftFloat || type == ftInteger;
    // A display format applies only to numbers in number fields: integer 5 with 0.00 shows 5.00.
    // Text held in such a field takes the plain path.
    if (number && !displayFormat_.isEmpty()) {
        if (const auto* d = std::get_if<double>(&value))
            return DisplayText(QString::fromStdString(FixedPointText(*d, displayFormat_)));
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return DisplayText(QString::fromStdString(FixedPointText(double(*i), displayFormat_)));
    }
    // The pick lists map the finished text, formatted or not.
    return DisplayText(QString::fromStdString(GridCellText(value, type)));
}

// Every item of this collection is a TColumnEh, made by the factory given to the base.
TDBGridColumnsEh::TDBGridColumnsEh(TDBGridEh* grid)
    : TCollection([](TCollection* c) { return std::make_unique<TColumnEh>(c); }), grid_(grid)
{
}

TColumnEh* TDBGridColumnsEh::Add(const std::string& fieldName, const QString& title, int width)
{
    // The three settings are made between BeginUpdate and EndUpdate; a width of 0 or less keeps
    // the column's default.
    BeginUpdate();
    TColumnEh* column = Add();
    column->SetFieldName(fieldName);
    column->SetTitleCaption(title);
    if (width > 0)
        column->SetWidth(width);
    EndUpdate();
    return column;
}

void TDBGridColumnsEh::Update(TCollectionItem*)
{
    // A collection without a grid notifies nobody.
    if (grid_)
        grid_->LayoutChanged();
}

// ---- the grid's parts

class TDBGridEh::TGridLink : public TDataLink {
public:
    explicit TGridLink(TDBGridEh* grid) : grid_(grid) {}

protected:
    // Activation and data changes recompute the scroll state, while record and editing changes
    // only repaint.
    void ActiveChanged() override { grid_->LinkActiveChanged(); }
    void DataSetChanged() override { grid_->LinkDataSetChanged(); }
    void DataSetScrolled() override { grid_->LinkDataSetScrolled(); }
    void RecordChanged(TField*) override { grid_->Viewport()->update(); }
    void EditingChanged() override { grid_->Viewport()->update(); }

private:
    TDBGridEh* grid_;
};

// The scroll area: its bars are off and only hold the scroll state; the mouse goes through it to the grid.
class TDBGridEh::TGridArea : public QAbstractScrollArea {
public:
    explicit TGridArea(TDBGridEh* grid) : QAbstractScrollArea(grid), grid_(grid)
    {
        setFrameShape(QFrame::NoFrame);
        // The bars never show; their ranges and values hold the top row and the horizontal offset.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setFocusPolicy(Qt::NoFocus);
        // Mouse events pass through the area to the grid, which handles them itself.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The viewport is painted whole from the buffer, so Qt fills no background first.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        viewport()->setAutoFillBackground(false);
    }

protected:
    bool viewportEvent(QEvent* event) override
    {
        // Paint goes to the grid; returning true keeps the base class from painting.
        if (event->type() == QEvent::Paint) {
            grid_->PaintViewport(viewport());
            return true;
        }
        return QAbstractScrollArea::viewportEvent(event);
    }
    // The grid repaints what it shows itself.
    void scrollContentsBy(int, int) override {}

private:
    TDBGridEh* grid_;
};

// The font a cell's text is drawn in, kept between cells.
struct TDBGridEh::TTextFont {
    TFont font;
    QFont qfont;
    // Optional because QFontMetrics has no default constructor; it stays empty until the first
    // text is drawn.
    std::optional<QFontMetrics> metrics;
};

// ---- the grid: life and properties

TDBGridEh::TDBGridEh(TComponent* owner)
    : TCustomControl(owner), link_(std::make_unique<TGridLink>(this)),
      columns_(std::make_unique<TDBGridColumnsEh>(this)), textFont_(std::make_unique<TTextFont>())
{
    area_ = new TGridArea(this);
    SetTabStop(true);
    SetColor(clWindow);
    // Font heights are measured before the first layout needs them.
    MeasureFonts();
    BorderChanged();
    SetBounds(0, 0, 320, 120);
    // The area is placed over the client rect once the size is set.
    PlaceArea();
}

TDBGridEh::~TDBGridEh()
{
    // The area paints through the grid: it goes first, and the link hears nothing more.
    delete area_;
    area_ = nullptr;
    link_->SetDataSource(nullptr);
}

TDataSource* TDBGridEh::DataSource() const { return link_->DataSource(); }

void TDBGridEh::SetDataSource(TDataSource* source) { link_->SetDataSource(source); }

// Null unless the link is active, so every caller must handle an inactive data set.
TDataSet* TDBGridEh::DataSet() const { return link_->Active() ? link_->DataSet() : nullptr; }

QWidget* TDBGridEh::Viewport() const { return area_->viewport(); }

QAbstractScrollArea* TDBGridEh::ScrollArea() const { return area_; }

void TDBGridEh::SetOptions(TDBGridOptions options)
{
    if (options == options_)
        return;
    options_ = options;
    LayoutChanged();
}

void TDBGridEh::SetAutoFitColWidths(bool value)
{
    if (value == autoFitColWidths_)
        return;
    autoFitColWidths_ = value;
    LayoutChanged();
}

void TDBGridEh::SetFlat(bool value)
{
    if (value == flat_)
        return;
    flat_ = value;
    // Flatness changes only the drawing, not the layout.
    Viewport()->update();
}

void TDBGridEh::SetTitleFont(const TFont& font)
{
    if (font == titleFont_)
        return;
    titleFont_ = font;
    // The title font's height sets the title row height, so it is measured again before the
    // layout.
    MeasureFonts();
    LayoutChanged();
}

void TDBGridEh::SetTitleHeight(int value)
{
    value = std::max(0, value);
    if (value == titleHeight_)
        return;
    titleHeight_ = value;
    LayoutChanged();
}

void TDBGridEh::SetTitleImages(TImageList* images)
{
    if (images == titleImages_)
        return;
    titleImages_ = images;
    Viewport()->update();
}

void TDBGridEh::SetSortLocal(bool value)
{
    if (value == sortLocal_)
        return;
    sortLocal_ = value;
    Viewport()->update();
}

void TDBGridEh::SetBorderStyle(TFormBorderStyle style)
{
    // Any style but bsNone is taken as bsSingle.
    style = style == bsNone ? bsNone : bsSingle;
    if (style == borderStyle_)
        return;
    borderStyle_ = style;
    // The border changes the client rect, so the area moves and the ranges are recomputed.
    BorderChanged();
    PlaceArea();
    ScrollStateChanged();
}

void TDBGridEh::NCCalcSize(TRect& rect)
{
    // A single border takes one pixel from each side of the client rect, and NCPaint frames it
    // there.
    if (borderStyle_ == bsSingle)
        rect = rect.Inflate(-1, -1);
}

void TDBGridEh::NCPaint(TCanvas& canvas)
{
    if (borderStyle_ != bsSingle)
        return;
    canvas.Brush = {clBtnShadow, bsSolid};
    canvas.FrameRect(Rect(0, 0, Width(), Height()));
}

void TDBGridEh::MeasureFonts()
{
    // The heights of the cell and title fonts feed RowHeight and TitleRowHeight.
    textHeight_ = QFontMetrics(Font().ToQFont()).height();
    titleTextHeight_ = QFontMetrics(titleFont_.ToQFont()).height();
}

void TDBGridEh::FontChanged()
{
    MeasureFonts();
    LayoutChanged();
}

void TDBGridEh::ColorChanged()
{
    // There is nothing to repaint while area_ is null, as once destruction starts.
    if (area_)
        Viewport()->update();
}

void TDBGridEh::PlaceArea()
{
    if (!area_)
        return;
    const TPoint origin = ClientOrigin();
    area_->setGeometry(origin.x(), origin.y(), ClientWidth(), ClientHeight());
}

void TDBGridEh::Resize()
{
    // The area moves first, so the scroll state is computed for the new client size.
    PlaceArea();
    ScrollStateChanged();
    TCustomControl::Resize();
}

// ---- geometry

int TDBGridEh::LineWidth() const { return (options_ & dgColLines) ? 1 : 0; }

// Text height plus 3, plus 1 for a row line: a 16-pixel font gives 20.
int TDBGridEh::RowHeight() const { return textHeight_ + 3 + ((options_ & dgRowLines) ? 1 : 0); }

int TDBGridEh::TitleRowHeight() const
{
    if (!(options_ & dgTitles))
        return 0;
    // An explicit title height replaces the title text height plus 4; the row line is added either
    // way.
    return (titleHeight_ > 0 ? titleHeight_ : titleTextHeight_ + 4) + ((options_ & dgRowLines) ? 1 : 0);
}

// Whole rows only: a client 120 high with a title of 21 and rows of 20 gives 4.
int TDBGridEh::VisibleRowCount() const { return std::max(0, (ClientHeight() - TitleRowHeight()) / RowHeight()); }

// The zero-based index of the first drawn record, held as the vertical bar's value; HorzOffset
// holds pixels in the horizontal bar.
int TDBGridEh::TopRow() const { return area_->verticalScrollBar()->value(); }

int TDBGridEh::HorzOffset() const { return area_->horizontalScrollBar()->value(); }

int TDBGridEh::FixedWidth() const { return (options_ & dgIndicator) ? kIndicatorWidth + LineWidth() : 0; }

int TDBGridEh::PageWidth() const { return std::max(0, ClientWidth() - FixedWidth()); }

int TDBGridEh::ColumnDrawWidth(int column) const
{
    // An index out of range gives 0; UpdateScrollRanges refreshes drawWidths_.
    return column >= 0 && column < int(drawWidths_.size()) ? drawWidths_[size_t(column)] : 0;
}

std::vector<int> TDBGridEh::ShownColumnIndexes() const
{
    std::vector<int> shown;
    for (int i = 0; i < columns_->Count(); ++i)
        if (columns_->Items(i)->Visible())
            shown.push_back(i);
    return shown;
}

int TDBGridEh::ScrollableWidth() const
{
    int total = 0;
    for (int column : ShownColumnIndexes())
        total += ColumnDrawWidth(column) + LineWidth();
    return total;
}

// The left edge of a shown column, scrolled as the grid is.
int TDBGridEh::ShownColumnLeft(int column) const
{
    // Columns are laid out from the right of the fixed part, less the horizontal offset; a column
    // not shown gets the left edge after all shown ones.
    int left = FixedWidth() - HorzOffset();
    for (int shown : ShownColumnIndexes()) {
        if (shown == column)
            return left;
        left += ColumnDrawWidth(shown) + LineWidth();
    }
    return left;
}

std::vector<TDBGridEh::TColumnPlace> TDBGridEh::ShownColumns() const
{
    std::vector<TColumnPlace> places;
    const int right = ClientWidth();
    int left = FixedWidth() - HorzOffset();
    for (int column : ShownColumnIndexes()) {
        const int width = ColumnDrawWidth(column);
        // A column is kept when any part of it, line included, lies right of the fixed part and
        // left of the client edge; a column half under the indicator has a left edge below
        // FixedWidth.
        if (left + width + LineWidth() > FixedWidth() && left < right)
            places.push_back({column, left, width});
        left += width + LineWidth();
    }
    return places;
}

int TDBGridEh::LeftCol() const
{
    const std::vector<int> shown = ShownColumnIndexes();
    std::vector<int> widths;
    for (int column : shown)
        widths.push_back(ColumnDrawWidth(column));
    const int first = FirstVisibleColumn(widths, LineWidth(), HorzOffset());
    // An index into all columns, or their count when none is in view.
    return first < int(shown.size()) ? shown[size_t(first)] : columns_->Count();
}

void TDBGridEh::SetLeftCol(int column)
{
    std::vector<int> widths;
    int first = 0;
    for (int shown : ShownColumnIndexes()) {
        // Only shown columns before column are counted, so a hidden column scrolls to the next
        // shown one.
        if (shown < column)
            ++first;
        widths.push_back(ColumnDrawWidth(shown));
    }
    // The bar clamps the offset to its range, so near the end the column may not reach the left
    // edge.
    ScrollHorzTo(ColumnsOffset(widths, LineWidth(), first, 0));
}

void TDBGridEh::ScrollHorzTo(int pixels)
{
    QScrollBar* bar = area_->horizontalScrollBar();
    const int before = bar->value();
    bar->setValue(pixels);
    // The scroll state is recomputed only when the value really moved.
    if (bar->value() != before)
        ScrollStateChanged();
}

TGridHit TDBGridEh::HitTest(int x, int y) const
{
    TGridHit hit;
    if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight())
        return hit;
    int column = -1;
    for (const TColumnPlace& place : ShownColumns())
        if (x >= std::max(place.left, FixedWidth()) && x < place.left + place.width + LineWidth())
            column = place.column;
    const int titleHeight = TitleRowHeight();
    // In the title row only a column is hit; the indicator's title corner gives nothing.
    if (y < titleHeight) {
        if (column >= 0) {
            hit.area = TGridHit::Title;
            hit.column = column;
        }
        return hit;
    }
    TDataSet* dataSet = DataSet();
    // Worked: title 21, rows 20, top row 3 and y 65 give (65-21)/20 = 2, so record 6.
    const int recNo = TopRow() + (y - titleHeight) / RowHeight() + 1;
    // Below the last record, or with no active data set, nothing is hit.
    if (!dataSet || recNo > dataSet->RecordCount())
        return hit;
    hit.recNo = recNo;
    if (x < FixedWidth()) {
        hit.area = TGridHit::Indicator;
    } else if (column >= 0) {
        hit.area = TGridHit::Cell;
        hit.column = column;
    } else {
        // Inside the rows but past the last column nothing is hit, so the record is cleared too.
        hit.recNo = 0;
    }
    return hit;
}

TRect TDBGridEh::CellRect(int column, int recNo) const
{
    const int row = recNo - 1 - TopRow();
    // A record above the top row or below the client area, or a column out of view, gives an empty
    // rect.
    if (row < 0)
        return {};
    const int top = TitleRowHeight() + row * RowHeight();
    if (top >= ClientHeight())
        return {};
    // The cell's bottom leaves out its row line.
    const int bottom = top + RowHeight() - ((options_ & dgRowLines) ? 1 : 0);
    for (const TColumnPlace& place : ShownColumns())
        if (place.column == column)
            return Rect(place.left, top, place.left + place.width, bottom);
    return {};
}

// ---- scroll state

void TDBGridEh::LayoutChanged()
{
    // Before the area exists there is no scroll state to update.
    if (!area_)
        return;
    ScrollStateChanged();
}

void TDBGridEh::UpdateScrollRanges()
{
    std::vector<int> widths;
    std::vector<bool> fitted;
    for (int i = 0; i < columns_->Count(); ++i) {
        widths.push_back(columns_->Items(i)->Width());
        // Only visible columns that ask for it are fitted, and only when the grid fits widths;
        // hidden columns count as 0 wide.
        fitted.push_back(autoFitColWidths_ && columns_->Items(i)->AutoFitColWidth() && columns_->Items(i)->Visible());
        if (!columns_->Items(i)->Visible())
            widths.back() = 0;
    }
    drawWidths_ = autoFitColWidths_ ? FitColumnWidths(widths, fitted, PageWidth(), LineWidth()) : widths;
    // Hidden columns take no line either.
    if (autoFitColWidths_)
        for (int i = 0; i < columns_->Count(); ++i)
            if (!columns_->Items(i)->Visible())
                drawWidths_[size_t(i)] = 0;

    TDataSet* dataSet = DataSet();
    const int count = dataSet ? dataSet->RecordCount() : 0;
    // The top row may go up to the record count less the visible rows: 10 records in 4 rows give 0
    // to 6.
    area_->verticalScrollBar()->setRange(0, std::max(0, count - std::max(1, VisibleRowCount())));
    // The offset may reach the columns' total less the page, and a page step is a whole page
    // width, at least 1.
    area_->horizontalScrollBar()->setRange(0, std::max(0, ScrollableWidth() - PageWidth()));
    area_->horizontalScrollBar()->setPageStep(std::max(1, PageWidth()));
}

void TDBGridEh::SetTopRow(int row) { area_->verticalScrollBar()->setValue(row); }

// The current row stays in view: the rows scroll as little as it takes.
void TDBGridEh::KeepCurrentInView()
{
    TDataSet* dataSet = DataSet();
    // An empty or missing data set starts at the top.
    if (!dataSet || dataSet->IsEmpty()) {
        SetTopRow(0);
        return;
    }
    // Worked: top 0, 4 rows and RecNo 6 give index 5, which is past the view, so the top becomes
    // 2. A record above the top becomes the top itself.
    const int current = dataSet->RecNo() - 1;
    const int rows = std::max(1, VisibleRowCount());
    int top = TopRow();
    if (current < top)
        top = current;
    else if (current >= top + rows)
        top = current - rows + 1;
    SetTopRow(top);
}

void TDBGridEh::ScrollStateChanged()
{
    if (!area_)
        return;
    UpdateScrollRanges();
    KeepCurrentInView();
    // The bar updates may run code that destroys the grid; the guard stops the rest once it is
    // gone.
    QPointer<TDBGridEh> guard(this);
    UpdateVertScrollBar();
    if (!guard)
        return;
    UpdateHorzScrollBar();
    if (guard && area_)
        Viewport()->update();
}

void TDBGridEh::LinkActiveChanged()
{
    if (!area_)
        return;
    // A data set that becomes active or inactive starts at the top.
    SetTopRow(0);
    ScrollStateChanged();
}

void TDBGridEh::LinkDataSetChanged() { ScrollStateChanged(); }

void TDBGridEh::LinkDataSetScrolled() { ScrollStateChanged(); }

// ---- sorting

TSortMarkerEh TDBGridEh::SortMarker(int column) const
{
    TDataSet* dataSet = DataSet();
    const TColumnEh* item = columns_->Items(column);
    // Markers show only when sorting locally, with an active data set and a column that names a
    // field.
    if (!sortLocal_ || !dataSet || !item || item->FieldName().empty())
        return smNoneEh;
    // Only the first field of the data set's order counts, compared ignoring case.
    const auto [name, descending] = FirstOrderField(dataSet->IndexFieldNames());
    if (!kv::SameTextAscii(name, item->FieldName()))
        return smNoneEh;
    return descending ? smDownEh : smUpEh;
}

// Ascending by the column first, then descending, then ascending again.
void TDBGridEh::TitleClick(int column)
{
    TDataSet* dataSet = DataSet();
    const TColumnEh* item = columns_->Items(column);
    if (!sortLocal_ || !dataSet || !item || !item->Field())
        return;
    const std::string name = item->Field()->FieldName();
    // The field's own name is used, not the column's; any state but ascending leads to ascending.
    dataSet->SetIndexFieldNames(SortMarker(column) == smUpEh ? name + " DESC" : name);
}

// ---- keys and mouse

void TDBGridEh::MoveBy(int distance)
{
    TDataSet* dataSet = DataSet();
    // Nothing moves in an empty data set.
    if (dataSet && !dataSet->IsEmpty())
        dataSet->MoveBy(distance);
}

void TDBGridEh::SetSelectedIndex(int column)
{
    // Clamped to the columns, so with none it becomes 0.
    column = std::clamp(column, 0, std::max(0, columns_->Count() - 1));
    if (column == selectedIndex_)
        return;
    selectedIndex_ = column;
    // The selected column is scrolled into view before the repaint.
    MakeColumnVisible(column);
    Viewport()->update();
}

void TDBGridEh::MakeColumnVisible(int column)
{
    // left is in unscrolled pixels from the fixed part's right edge.
    const int left = ShownColumnLeft(column) - FixedWidth() + HorzOffset();
    const int width = ColumnDrawWidth(column) + LineWidth();
    if (left < HorzOffset())
        ScrollHorzTo(left);
    else if (left + width > HorzOffset() + PageWidth())
        ScrollHorzTo(std::min(left, left + width - PageWidth()));
}

// Ctrl+Delete: only a grid that asks before deleting, where deleting is allowed, and only on Yes.
void TDBGridEh::DeleteAfterQuestion()
{
    if (!(options_ & dgConfirmDelete) || !(allowedOperations_ & alopDeleteEh))
        return;
    TDataSet* dataSet = DataSet();
    if (!dataSet || dataSet->IsEmpty())
        return;
    // The question runs a modal loop in which the grid may be destroyed, or its data set may
    // change or empty.
    QPointer<TDBGridEh> guard(this);
    const QString question = QString::fromUtf8("删除当前记录吗？");
    const bool yes = GridConfirmDelete ? GridConfirmDelete(question) : AskPlainQuestion(question);
    if (!yes || !guard)
        return;
    // The record is deleted only when the grid survived and still shows the same non-empty data
    // set.
    if (TDataSet* still = DataSet(); still == dataSet && !still->IsEmpty())
        still->Delete();
}

void TDBGridEh::KeyDown(unsigned short& key, TShiftState shift)
{
    QPointer<TDBGridEh> guard(this);
    // The base class runs first; its handlers may consume the key by setting it to 0, or may
    // destroy the grid.
    TCustomControl::KeyDown(key, shift);
    if (!guard || key == 0)
        return;
    TDataSet* dataSet = DataSet();
    const bool rowSelect = options_ & dgRowSelect;
    const std::vector<int> shown = ShownColumnIndexes();
    switch (key) {
    case VK_UP: MoveBy(-1); break;
    case VK_DOWN: MoveBy(1); break;
    // Page keys move by the visible rows, at least 1.
    case VK_PRIOR: MoveBy(-std::max(1, VisibleRowCount())); break;
    case VK_NEXT: MoveBy(std::max(1, VisibleRowCount())); break;
    case VK_HOME:
        // With Ctrl or row select, Home and End go to the first or last record; otherwise they go
        // to the first or last shown column.
        if ((shift & ssCtrl) || rowSelect) {
            if (dataSet && !dataSet->IsEmpty())
                dataSet->First();
        } else if (!shown.empty()) {
            SetSelectedIndex(shown.front());
        }
        break;
    case VK_END:
        if ((shift & ssCtrl) || rowSelect) {
            if (dataSet && !dataSet->IsEmpty())
                dataSet->Last();
        } else if (!shown.empty()) {
            SetSelectedIndex(shown.back());
        }
        break;
    case VK_LEFT:
    case VK_RIGHT: {
        const int step = key == VK_LEFT ? -1 : 1;
        // Row select has no selected column to move, so the view scrolls one column left or right.
        if (rowSelect) {
            SetLeftCol(std::max(0, LeftCol() + step));
            break;
        }
        const auto at = std::find(shown.begin(), shown.end(), selectedIndex_);
        // A selected column not among the shown ones counts as position 0, so Right selects the
        // second shown column and Left does nothing; past either end the key does nothing.
        const long index = (at == shown.end() ? 0 : at - shown.begin()) + step;
        if (index >= 0 && index < long(shown.size()))
            SetSelectedIndex(shown[size_t(index)]);
        break;
    }
    case VK_DELETE:
        if (shift & ssCtrl)
            DeleteAfterQuestion();
        break;
    default: break;
    }
}

void TDBGridEh::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    QPointer<TDBGridEh> guard(this);
    if (button == mbLeft) {
        // Focus comes first, so the selection is drawn as focused.
        if (CanFocus() && !Focused())
            SetFocus();
        const TGridHit hit = HitTest(x, y);
        // A title press is kept for MouseUp; any other press clears it.
        pressedTitle_ = hit.area == TGridHit::Title ? hit.column : -1;
        if (hit.area == TGridHit::Cell)
            SetSelectedIndex(hit.column);
        // Cells and the indicator move to the record, but only a cell selects its column.
        if (hit.area == TGridHit::Cell || hit.area == TGridHit::Indicator)
            if (TDataSet* dataSet = DataSet())
                dataSet->SetRecNo(hit.recNo);
    }
    // The record move may run handlers that destroy the grid, so the base class is called only if
    // it lives.
    if (guard)
        TCustomControl::MouseDown(button, shift, x, y);
}

void TDBGridEh::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    QPointer<TDBGridEh> guard(this);
    if (button == mbLeft && pressedTitle_ >= 0) {
        const int pressed = pressedTitle_;
        pressedTitle_ = -1;
        const TGridHit hit = HitTest(x, y);
        // A title click counts only when the button is released over the same title it was pressed
        // on.
        if (hit.area == TGridHit::Title && hit.column == pressed)
            TitleClick(pressed);
    }
    if (guard)
        TCustomControl::MouseUp(button, shift, x, y);
}

bool TDBGridEh::DoMouseWheel(TShiftState, int wheelDelta, const TPoint&)
{
    // One record per wheel event, whatever the delta, and upward moves back; returning true marks
    // the event handled.
    MoveBy(wheelDelta > 0 ? -1 : 1);
    return true;
}

void TDBGridEh::DoEnter()
{
    // Focus changes the selection colours, so the view is repainted.
    Viewport()->update();
    TCustomControl::DoEnter();
}

void TDBGridEh::DoExit()
{
    // The area may already be gone when focus leaves during destruction.
    if (area_)
        Viewport()->update();
    TCustomControl::DoExit();
}

// ---- painting

TCanvas& TDBGridEh::Canvas() { return drawCanvas_ ? *drawCanvas_ : TCustomControl::Canvas(); }

// The selection shows while the grid has focus, and always with dgAlwaysShowSelection.
bool TDBGridEh::ShowsSelection() const { return Focused() || (options_ & dgAlwaysShowSelection); }

// While the data set holds its controls back, the view shows what it showed before.
void TDBGridEh::PaintViewport(QWidget* viewport)
{
    const QSize size = viewport->size();
    if (size.isEmpty())
        return;
    const TDataSet* source = link_->DataSet();
    const bool heldBack = source && source->ControlsDisabled();
    // A new size means a new, blank buffer that must be rendered.
    if (buffer_.size() != size) {
        buffer_ = QImage(size, QImage::Format_RGB32);
        bufferValid_ = false;
    }
    // Held back with a valid buffer, the old image is shown again; held back without one, titles
    // and indicator are drawn without rows.
    if (!heldBack || !bufferValid_)
        RenderBuffer(!heldBack);
    QPainter painter(viewport);
    painter.drawImage(0, 0, buffer_);
}

void TDBGridEh::RenderBuffer(bool withRows)
{
    TCanvas canvas(&buffer_);
    drawCanvas_ = &canvas;
    // drawCanvas_ makes Canvas() the buffer's canvas while rendering, so OnDrawColumnCell draws
    // into the buffer; Done clears it even when drawing throws.
    struct Done {
        TDBGridEh* grid;
        ~Done() { grid->drawCanvas_ = nullptr; }
    } done{this};
    canvas.Brush = {Color(), bsSolid};
    canvas.FillRect(Rect(0, 0, buffer_.width(), buffer_.height()));
    const std::vector<TColumnPlace> places = ShownColumns();
    // Rows come first and titles and indicator over them, so a row cell half under the fixed part
    // is covered.
    if (withRows && DataSet())
        DrawRows(canvas, places);
    if (options_ & dgTitles)
        DrawTitles(canvas, places);
    if (options_ & dgIndicator)
        DrawIndicatorColumn(canvas);
    bufferValid_ = true;
}

void TDBGridEh::DrawFixedCell(TCanvas& canvas, const TRect& rect)
{
    canvas.Brush = {fixedColor_, bsSolid};
    canvas.FillRect(rect);
    // Flat cells get lighter lines and no raised edges.
    const TColor lines = flat_ ? clBtnShadow : clWindowFrame;
    // Unless flat, a light top and left edge and a dark bottom and right edge make the cell look
    // raised.
    if (!flat_ && rect.Width() > 1 && rect.Height() > 1) {
        canvas.Brush.Color = clBtnHighlight;
        canvas.FillRect(Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1));
        canvas.FillRect(Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom));
        canvas.Brush.Color = clBtnShadow;
        canvas.FillRect(Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
        canvas.FillRect(Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom));
    }
    canvas.Brush.Color = lines;
    // Lines lie just outside the rect, to the right and below; the right line reaches one pixel
    // further down to meet the row line at the corner.
    if (options_ & dgColLines)
        canvas.FillRect(Rect(rect.Right, rect.Top, rect.Right + 1, rect.Bottom + ((options_ & dgRowLines) ? 1 : 0)));
    if (options_ & dgRowLines)
        canvas.FillRect(Rect(rect.Left, rect.Bottom, rect.Right, rect.Bottom + 1));
}

// A small triangle at the right of a title: pointing up for ascending, down for descending.
void TDBGridEh::DrawSortMark(TCanvas& canvas, const TRect& rect, TSortMarkerEh marker)
{
    const int cx = rect.Right - 8, cy = rect.Top + rect.Height() / 2;
    canvas.Brush = {clBtnShadow, bsSolid};
    // Four rows 1, 3, 5 and 7 pixels wide, centred 8 pixels from the right edge; ascending puts
    // the 1-pixel row on top, so the mark points up.
    for (int i = 0; i < 4; ++i) {
        const int y = marker == smUpEh ? cy - 2 + i : cy + 1 - i;
        canvas.FillRect(Rect(cx - i, y, cx + i + 1, y + 1));
    }
}

void TDBGridEh::DrawTitles(TCanvas& canvas, const std::vector<TColumnPlace>& places)
{
    const int height = TitleRowHeight() - ((options_ & dgRowLines) ? 1 : 0);
    for (const TColumnPlace& place : places) {
        const TColumnEh* column = columns_->Items(place.column);
        const TRect rect = Rect(place.left, 0, place.left + place.width, height);
        DrawFixedCell(canvas, rect);
        const TSortMarkerEh marker = SortMarker(place.column);
        TRect text = rect;
        if (marker != smNoneEh) {
            DrawSortMark(canvas, rect, marker);
            // 14 pixels on the right are kept for the mark.
            text.Right -= 14;
        }
        const TColumnTitleEh& title = column->Title();
        // A valid image index shows the image, centred, in place of the caption.
        if (titleImages_ && title.ImageIndex >= 0 && title.ImageIndex < titleImages_->Count()) {
            titleImages_->Draw(canvas, text.Left + (text.Width() - titleImages_->Width()) / 2,
                               text.Top + (text.Height() - titleImages_->Height()) / 2, title.ImageIndex);
            continue;
        }
        canvas.Font = titleFont_;
        // The title's own alignment when it set one, else the default for titles.
        const TAlignment alignment = title.AlignmentSet ? title.Alignment : columnDefValues_.Title.Alignment;
        // The text line is centred in height and raised by the inset that DrawCellText adds back,
        // but never starts above the cell's top.
        const TRect line = Rect(text.Left, text.Top + (text.Height() - titleTextHeight_) / 2 - kTextInset,
                                text.Right, text.Bottom);
        DrawCellText(canvas, Rect(line.Left, std::max(text.Top, line.Top), line.Right, line.Bottom),
                     OneLine(title.Caption), alignment);
    }
}

void TDBGridEh::DrawIndicatorColumn(TCanvas& canvas)
{
    const int rowLine = (options_ & dgRowLines) ? 1 : 0;
    const int titleHeight = TitleRowHeight();
    // The corner cell above the indicator, drawn only when there are titles.
    if (titleHeight > 0)
        DrawFixedCell(canvas, Rect(0, 0, kIndicatorWidth, titleHeight - rowLine));
    TDataSet* dataSet = DataSet();
    if (!dataSet)
        return;
    const int count = dataSet->RecordCount(), current = dataSet->RecNo(), rowHeight = RowHeight();
    // One indicator cell per drawn record; the current record gets a mark chosen by the data set's
    // state.
    for (int y = titleHeight, recNo = TopRow() + 1; y < ClientHeight() && recNo <= count; y += rowHeight, ++recNo) {
        const TRect cell = Rect(0, y, kIndicatorWidth, y + rowHeight - rowLine);
        DrawFixedCell(canvas, cell);
        if (recNo != current)
            continue;
        canvas.Brush = {clBlack, bsSolid};
        const int cy = cell.Top + cell.Height() / 2;
        switch (dataSet->State()) {
        case dsEdit: // an I-beam
            canvas.FillRect(Rect(4, cy - 4, 7, cy - 3));
            canvas.FillRect(Rect(5, cy - 3, 6, cy + 4));
            canvas.FillRect(Rect(4, cy + 4, 7, cy + 5));
            break;
        case dsInsert: // a star
            canvas.FillRect(Rect(5, cy - 3, 6, cy + 4));
            canvas.FillRect(Rect(2, cy, 9, cy + 1));
            for (int d = 1; d <= 2; ++d) {
                canvas.SetPixel(5 - d, cy - d, clBlack);
                canvas.SetPixel(5 + d, cy - d, clBlack);
                canvas.SetPixel(5 - d, cy + d, clBlack);
                canvas.SetPixel(5 + d, cy + d, clBlack);
            }
            break;
        default: // an arrow to the right
            for (int i = 0; i < 4; ++i)
                canvas.FillRect(Rect(3 + i, cy - 3 + i, 4 + i, cy + 4 - i));
            break;
        }
    }
}

void TDBGridEh::DrawRows(TCanvas& canvas, const std::vector<TColumnPlace>& places)
{
    TDataSet* dataSet = DataSet();
    const int count = dataSet->RecordCount(), current = dataSet->RecNo();
    const int rowLine = (options_ & dgRowLines) ? 1 : 0;
    const int rowHeight = RowHeight(), titleHeight = TitleRowHeight();
    const bool rowSelect = options_ & dgRowSelect;
    const bool showSelection = ShowsSelection();
    const int linesRight = places.empty() ? 0 : places.back().left + places.back().width + LineWidth();
    // Field reads in the draw event give the row being drawn; nothing moves.
    struct StopDrawing {
        TDataSet* dataSet;
        // The drawing record is reset to 0 even when drawing throws.
        ~StopDrawing() { dataSet->SetDrawingRecord(0); }
    } stop{dataSet};
    int y = titleHeight;
    for (int recNo = TopRow() + 1; y < ClientHeight() && recNo <= count; y += rowHeight, ++recNo) {
        dataSet->SetDrawingRecord(recNo);
        for (const TColumnPlace& place : places) {
            TGridDrawState state = 0;
            // Only the current record is selected: its whole row under dgRowSelect, otherwise just
            // the selected column's cell.
            if (recNo == current && (rowSelect || place.column == selectedIndex_)) {
                state |= gdSelected;
                if (Focused())
                    state |= gdFocused;
            }
            // A cell is highlighted only while the selection shows; when it does not, the state
            // still carries gdSelected.
            const bool highlighted = (state & gdSelected) && showSelection;
            // Brush and font are set here, so the default drawing and OnDrawColumnCell draw with
            // them.
            canvas.Brush = {highlighted ? clHighlight : Color(), bsSolid};
            canvas.Font = Font();
            if (highlighted)
                canvas.Font.Color = clHighlightText;
            const TRect rect = Rect(place.left, y, place.left + place.width, y + rowHeight - rowLine);
            TColumnEh* column = columns_->Items(place.column);
            DefaultDrawColumnCell(rect, place.column, column, state);
            // The event runs after the default drawing and may draw over it.
            if (OnDrawColumnCell)
                OnDrawColumnCell(this, rect, place.column, column, state);
        }
        // A row line runs from the left edge to the last column's line.
        if (rowLine && linesRight > 0) {
            canvas.Brush = {kDataLineColor, bsSolid};
            canvas.FillRect(Rect(0, y + rowHeight - 1, linesRight, y + rowHeight));
        }
    }
    // Column lines run from the title row down to the last drawn row only.
    if (LineWidth() > 0 && y > titleHeight) {
        canvas.Brush = {kDataLineColor, bsSolid};
        for (const TColumnPlace& place : places)
            canvas.FillRect(Rect(place.left + place.width, titleHeight, place.left + place.width + 1, y));
    }
}

void TDBGridEh::DefaultDrawColumnCell(const TRect& rect, int, TColumnEh* column, TGridDrawState)
{
    TCanvas& canvas = Canvas();
    // The cell is filled with the brush DrawRows set, and a column without a field stays blank.
    canvas.FillRect(rect);
    TField* field = column ? column->Field() : nullptr;
    if (!field)
        return;
    DrawCellText(canvas, rect, OneLine(column->CellText(field->Value(), field->DataType())), column->Alignment());
}

// The text on one line from 2 pixels inside the cell; a text wider than the cell ends with "…".
void TDBGridEh::DrawCellText(TCanvas& canvas, const TRect& rect, const QString& text, TAlignment alignment)
{
    if (text.isEmpty() || rect.IsEmpty())
        return;
    TTextFont& cache = *textFont_;
    // The font, QFont and metrics are rebuilt only when the canvas font differs from the last one.
    if (!cache.metrics || !(cache.font == canvas.Font)) {
        cache.font = canvas.Font;
        cache.qfont = canvas.Font.ToQFont();
        cache.metrics.emplace(cache.qfont);
    }
    const QString shown = GridShownText(text, *cache.metrics, rect.Width());
    int x = rect.Left + kTextInset;
    if (alignment != taLeftJustify) {
        const int width = cache.metrics->horizontalAdvance(shown);
        // Right alignment keeps the inset and one more pixel, as GridShownText's room does;
        // centring ignores the inset.
        x = alignment == taRightJustify ? rect.Right - width - kTextInset - 1 : rect.Left + (rect.Width() - width) / 2;
    }
    QPainter& painter = canvas.Painter();
    // Text is clipped to the cell, and clipping is lifted afterwards so later drawing is not cut.
    painter.setClipRect(rect.ToQRect());
    painter.setFont(cache.qfont);
    painter.setPen(ToQColor(canvas.Font.Color));
    // The baseline sits the inset plus the font's ascent below the cell's top.
    painter.drawText(QPoint(x, rect.Top + kTextInset + cache.metrics->ascent()), shown);
    painter.setClipping(false);
}
