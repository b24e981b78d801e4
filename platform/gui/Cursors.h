// Stands in for the screen's cursor table: cursor numbers of the class library mapped to Qt cursor shapes.
#pragma once

#include <QCursor>

using TCursor = int;

constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4;
constexpr TCursor crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10;
constexpr TCursor crHourGlass = -11, crDrag = -12, crNo = -18, crHSplit = -14, crVSplit = -15;
constexpr TCursor crSizeAll = -22, crHandPoint = -21;

// The cursor of a number; numbers never set give the arrow.
QCursor ScreenCursor(TCursor cursor);
// Puts a shape under a number of the program's own (positive numbers).
void SetScreenCursor(TCursor cursor, Qt::CursorShape shape);
