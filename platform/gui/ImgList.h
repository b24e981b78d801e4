// Stands in for the platform's image list: pictures of one size kept with their transparency.
#pragma once

#include <functional>
#include <vector>

#include "Canvas.h"

class TImageList {
public:
    explicit TImageList(int width = 16, int height = 16);

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height); // clears the list when the size changes
    int Count() const { return int(images_.size()); }

    // Adds the bitmap cut into pictures of the list's width; pixels of the mask colour become transparent
    // (clDefault: the bitmap's lower-left pixel). Returns the index of the first picture.
    int AddMasked(const TBitmap& bitmap, TColor maskColor);
    // Adds the bitmap cut like AddMasked; a mask pixel that is not black makes the pixel transparent.
    int Add(const TBitmap& bitmap, const TBitmap* mask);
    // Adds a picture with its own alpha, scaled to the list's size when it differs.
    int AddImage(const QImage& image);
    void Delete(int index);
    void Clear();

    // Draws a picture with its transparency; a disabled picture is drawn grey and faint.
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;
    // Sizes the bitmap to the list and draws the picture over what it holds. False for a bad index.
    bool GetBitmap(int index, TBitmap& bitmap) const;
    QImage Image(int index) const; // 32-bit ARGB, null for a bad index

    std::function<void()> OnChange;

private:
    void Changed();
    int AddCut(const QImage& argb);

    int width_;
    int height_;
    std::vector<QImage> images_;
};
