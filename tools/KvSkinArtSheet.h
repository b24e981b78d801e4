// Pictures for looking at the skin art: a sheet of every image and a mock window put together from their cuts.
#pragma once

#include <QDir>
#include <QImage>

namespace skinart {

QImage Sheet(const QDir& folder);
QImage Mock(const QDir& folder);

} // namespace skinart
