#include "SizingLine.h"

#include <QPainter>

TSizingLine::TSizingLine(TWinControl* window, bool halftone) : QWidget(window), window_(window), halftone_(halftone)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void TSizingLine::ShowAt(const TRect& rect)
{
    bar_ = rect;
    const QPoint at = window_->mapFromGlobal(window_->ClientToScreen(rect.TopLeft()));
    setGeometry(at.x(), at.y(), rect.Width(), rect.Height());
    raise();
    show();
    update();
}

void TSizingLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!halftone_) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // The pattern is laid from the window's origin, so that the pixels stay where they are while the bar moves.
    painter.setBrushOrigin(-pos());
    painter.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
}
