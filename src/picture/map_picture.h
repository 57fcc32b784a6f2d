// The map picture as "Save image" stores it: the map handler's last picture with the caption
// strip underneath that says which drive and which part of it is shown, and when. The window
// and the command line make it here alike; drawing the caption needs Qt's fonts, so a
// QGuiApplication must exist.
#pragma once

#include <QDateTime>
#include <QImage>
#include <string>

#include "engine/map_surface.h"

namespace quarvel {

class TPbHdl;

// The key under which the picture carries its caption lines as PNG text, for whoever reads the
// file without looking at it.
inline constexpr const char* kCaptionTextKey = "Description";

// The moment as the system writes a date and time.
std::string Caption_Date_Time(const QDateTime& Moment);

// Map's picture (Get_BitMap) 70 pixels higher, the strip filled with StripColor (the colour of
// the map's paint box) and the caption lines of Map_Caption_Lines in the default font on it.
// A null image when nothing has been painted for a drive yet.
QImage Map_Picture(const TPbHdl& Map, TColor StripColor, const QDateTime& Moment);

}  // namespace quarvel
