/*
 * Maps the class library's cursor numbers to Qt cursor shapes. Lookups and registrations share one
 * table, so a shape set under a number is seen by every later lookup.
 */
#include "Cursors.h"

#include <map>

namespace {

std::map<TCursor, Qt::CursorShape>& Table()
{
    static std::map<TCursor, Qt::CursorShape> table = {
        {crDefault, Qt::ArrowCursor},   {crNone, Qt::BlankCursor},      {crArrow, Qt::ArrowCursor},
        {crCross, Qt::CrossCursor},     {crIBeam, Qt::IBeamCursor},     {crSizeNESW, Qt::SizeBDiagCursor},
        {crSizeNS, Qt::SizeVerCursor},  {crSizeNWSE, Qt::SizeFDiagCursor}, {crSizeWE, Qt::SizeHorCursor},
        {crUpArrow, Qt::UpArrowCursor}, {crHourGlass, Qt::WaitCursor},  {crDrag, Qt::DragMoveCursor},
        {crNo, Qt::ForbiddenCursor},    {crHSplit, Qt::SplitHCursor},   {crVSplit, Qt::SplitVCursor},
        {crSizeAll, Qt::SizeAllCursor}, {crHandPoint, Qt::PointingHandCursor},
    };
    return table;
}

} // namespace

QCursor ScreenCursor(TCursor cursor)
{
    const auto it = Table().find(cursor);
    // Numbers missing from the table, such as a positive number never registered, give the arrow.
    return QCursor(it == Table().end() ? Qt::ArrowCursor : it->second);
}

// operator[] adds the number or replaces its shape, built-in numbers included.
void SetScreenCursor(TCursor cursor, Qt::CursorShape shape) { Table()[cursor] = shape; }
