// The buddy tree's drawing: contact rows with the buddy's picture and its presence, group rows with their arrow.
#include "FrameFetion.h"

#include "KvCommonFuncs.h"
#include "KvTreeView.h"
#include "PngImage.h"

namespace {

// The selected contact's gradient, and the hot contact's.
constexpr TColor kSelectedBegin = 11529468; // red 252, green 236, blue 175
// Each begin and end pair feeds the horizontal gradients in DrawContact; TColor values are written
// as plain integers, and the comments after them give each colour's parts.
constexpr TColor kSelectedEnd = 13038333;   // 253, 242, 198
constexpr TColor kHotBegin = 16510683;      // 219, 238, 251
constexpr TColor kHotEnd = 16311236;        // 196, 227, 248
// Only group rows use this end; their hot gradient starts from white in DrawGroup.
constexpr TColor kHotGroupEnd = 16446957;   // 237, 245, 250

// The face is 40 pixels on the selected row, which is SelectHeight tall and carries three lines of
// text, and 20 pixels on every other row.
constexpr int kBigFace = 40;
constexpr int kSmallFace = 20;
// Pixels between the face's right edge and the start of the text, on both row kinds.
constexpr int kTextGap = 5;

// The arrows' parts of "Expand.png": down below, right at the top left.
const TRect kArrowDown = Rect(0, 9, 9, 14);
const TRect kArrowRight = Rect(0, 0, 5, 9);

} // namespace

// Only Face.bmp decides hasFace: without it no grey or small copies are made and no face is drawn.
// The three PNGs are loaded either way, and each is tested for emptiness when it is drawn.
void TFetionFrame::LoadPictures()
{
    pictures_ = std::make_unique<TPictures>();
    TPictures& p = *pictures_;
    const QString folder = ProgramFolder();
    p.hasFace = p.face.LoadFromFile(folder + QStringLiteral("Face.bmp")) && !p.face.Empty();
    p.busy.LoadFromFile(folder + QStringLiteral("Busy.png"));
    p.out.LoadFromFile(folder + QStringLiteral("Out.png"));
    p.expand.LoadFromFile(folder + QStringLiteral("Expand.png"));
    if (!p.hasFace)
        return;
    // The grey copy starts as the full-size face and is greyed in place, so the colour face stays
    // as loaded.
    p.faceGrey.Assign(p.face);
    GrayBitmap(p.faceGrey);
    // Each source is paired with its own 20 x 20 target, so both small pictures are resized from a
    // full-size face and not from each other.
    for (auto [source, small] : {std::pair{&p.face, &p.smallFace}, std::pair{&p.faceGrey, &p.smallFaceGrey}}) {
        small->SetPixelFormat(pf24bit);
        small->SetSize(kSmallFace, kSmallFace);
        SmoothResize(*small, *source);
    }
}

void TFetionFrame::KvTreeView1DrawNode(TObject*, TBitmap& buffer, TKvTreeNode* node, const TRect& itemRect, bool selected,
                                       bool& defaultDraw)
{
    // defaultDraw is cleared before anything else, so the tree draws nothing of its own even for a
    // null node or a child that maps to no contact.
    defaultDraw = false;
    if (!node)
        return;
    TCanvas& canvas = buffer.Canvas();
    // Level 0 nodes are the buddy-list groups. A deeper node is drawn only when ContactOf finds
    // its contact.
    if (node->GetLevel() == 0) {
        DrawGroup(canvas, *node, itemRect);
        return;
    }
    if (const TKvFetionContact* contact = ContactOf(node))
        DrawContact(canvas, *node, *contact, itemRect, selected);
}

void TFetionFrame::DrawContact(TCanvas& canvas, const TKvTreeNode& node, const TKvFetionContact& contact,
                               const TRect& r, bool selected)
{
    // Selection wins over hot. A row that is neither keeps the buffer's background.
    if (selected)
        GradientFillRect(canvas, r, gdHorizontalEnd, kSelectedBegin, kSelectedEnd, 1);
    else if (node.Hot())
        GradientFillRect(canvas, r, gdHorizontalEnd, kHotBegin, kHotEnd, 1);
    const TPictures& p = *pictures_;
    const int size = selected ? kBigFace : kSmallFace;
    // The face is centred vertically: a 40-pixel face in a 50-pixel row has its top at r.Top + 5.
    const TRect face = Bounds(r.Left + 2, r.Top + (r.Height() - size) / 2, size, size);
    if (p.hasFace) {
        // The selected face is stretched from the full-size bitmap. Other rows draw the
        // pre-resized 20 x 20 copy unscaled. Either face is grey while the buddy is offline.
        if (selected)
            canvas.StretchDraw(face, contact.OnLine ? p.face : p.faceGrey);
        else
            canvas.Draw(face.Left, face.Top, contact.OnLine ? p.smallFace : p.smallFaceGrey);
    }
    // Only the busy and out states get an overlay. An overlay whose PNG failed to load is empty
    // and is skipped.
    const TPngImage* overlay = contact.State == Kv_Busy ? &p.busy : contact.State == Kv_Out ? &p.out : nullptr;
    if (overlay && !overlay->Empty()) {
        // These are offsets from the face's top left, larger for the 40-pixel face than for the
        // 20-pixel one.
        const int at = selected ? 29 : 9;
        canvas.Draw(face.Left + at, face.Top + at, *overlay);
    }
    canvas.Font = KvTreeView1->Font();
    canvas.Brush.Style = bsClear;
    // The selected row shows three lines (name, mobile number, Fetion number) in a box
    // SelectHeight tall that starts 3 pixels below the row's top. Other rows show only the name on
    // one line.
    if (selected) {
        const QString text = node.Text() + QStringLiteral("\r\n手机号：") + QString::fromStdString(contact.MobileNo) +
                             QStringLiteral("\r\n飞信号：") + QString::fromStdString(contact.Sid);
        TRect box = Rect(face.Right + kTextGap, r.Top + 3, r.Right, r.Top + 3 + KvTreeView1->SelectHeight());
        canvas.DrawText(text, box, DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        return;
    }
    TRect box = Rect(face.Right + kTextGap, r.Top, r.Right, r.Bottom);
    // DT_NOPREFIX keeps an ampersand in a name from being drawn as an underline.
    canvas.DrawText(node.Text(), box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void TFetionFrame::DrawGroup(TCanvas& canvas, const TKvTreeNode& node, const TRect& r)
{
    if (node.Hot())
        GradientFillRect(canvas, r, gdHorizontalEnd, clWhite, kHotGroupEnd, 1);
    // The arrow sits in a square as wide as the row is high, at the row's left; the name starts
    // right after it.
    const TRect square = Rect(r.Left, r.Top, r.Left + r.Height(), r.Bottom);
    const TPngImage& expand = pictures_->expand;
    if (!expand.Empty()) {
        const TRect& part = node.Expanded() ? kArrowDown : kArrowRight;
        // The part is centred in the square: the 9 x 5 down arrow in a 24-pixel square lands at
        // offset 7, 9.
        const TRect dest = Bounds(square.Left + (square.Width() - part.Width()) / 2,
                                  square.Top + (square.Height() - part.Height()) / 2, part.Width(), part.Height());
        // Only the chosen part of the picture sheet is blended in, keeping the PNG's transparency.
        canvas.AlphaBlt(dest, expand.Image(), part);
    }
    canvas.Font = KvTreeView1->Font();
    canvas.Brush.Style = bsClear;
    TRect box = Rect(square.Right, r.Top, r.Right, r.Bottom);
    canvas.DrawText(node.Text(), box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}
