#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QString>

class QPainter;

namespace ui {

//! One run of text as QPainter draws it on a transparent ground.
struct TextPicture {
    QImage image;        //!< premultiplied, at the device pixel ratio it was drawn for
    QPointF origin;      //!< the pen position in the picture, in points (whole device pixels)
    double advance = 0;  //!< in points
    double ascent = 0;   //!< the font's, in points
    double descent = 0;

    bool isNull() const { return image.isNull(); }
    //! Draws the picture with its pen position at `pen` (rounded to whole
    //! device pixels, so the picture is copied, never resampled).
    void draw(QPainter& painter, QPointF pen) const;
};

//! The text of a launch's first frame (the status bar, the default splash
//! cover), drawn with the real fonts once and kept in the app home's caches
//! (Library/Caches/LaunchText.cache). Setting up fontconfig and Qt's font list
//! takes longer than the rest of a launch; a launch that finds its text here
//! paints its first frame without waiting for them, while the font thread
//! draws the same runs again and mends the cache and the screen if a picture
//! came out differently (fonts installed or removed since).
//!
//! Text drawn through this class is always composed from pictures, so a
//! picture read back from the cache shows the same pixels as one drawn now.
//! Safe from any thread.
class LaunchText {
public:
    //! Posted on the main queue when a picture drawn with the fonts differs
    //! from the one the cache had given: whoever painted it paints again.
    static constexpr const char* kChangedNotification = "LaunchTextChanged";

    //! The picture of `text`: one drawn in this process, else the cached one,
    //! else drawn now (which waits for the font set-up).
    static TextPicture picture(const QString& text, const QFont& font, const QColor& color, double devicePixelRatio);
    //! Draws the picture with the fonts now and keeps it (replacing a cached one).
    static TextPicture draw(const QString& text, const QFont& font, const QColor& color, double devicePixelRatio);
    //! Writes the pictures drawn in this process to the cache, when it lacks
    //! them or holds others. Returns false when the file could not be written.
    static bool save();
    //! Changes each time a cached picture was replaced by a different one.
    static int generation();
    //! How many pictures this process has drawn with the fonts (a launch that
    //! found its text in the cache paints its first frame with none).
    static int drawnCount();
    //! The cache file.
    static QString cachePath();
};

} // namespace ui
