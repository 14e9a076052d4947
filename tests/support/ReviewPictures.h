#pragma once
// How the review pictures of the screen tests and the screen walk are taken
// (of a settled screen) and compared with their references.

#include <QImage>
#include <QString>

namespace testsupport::review {

//! A pixel differs when one of its colour channels is off by more than this.
//! The screens draw the same fonts, pictures and data at every run, so only
//! the edges of anti-aliased glyphs and curves move, and by less than this.
inline constexpr int kChannelTolerance = 16;
//! A picture matches while at most this share of its pixels differ (0.1 %:
//! 182 pixels of a 320 x 568 screen). A lost six-character title (some 700
//! pixels) or a changed number is more.
inline constexpr double kMaxDifferentFraction = 0.001;

//! The share of pixels of `a` and `b` differing by more than
//! `channelTolerance` in a channel (1 when the sizes differ or one is null).
double differingFraction(const QImage& a, const QImage& b, int channelTolerance = kChannelTolerance);
//! Whether `actual` matches `reference` by the review tolerances above.
bool matches(const QImage& actual, const QImage& reference);
//! Where the two pictures differ, in red over a faded copy of the reference.
QImage differencePicture(const QImage& actual, const QImage& reference, int channelTolerance = kChannelTolerance);

//! Renders the phone screen to `path` once it has settled: no picture on its
//! way from the image cache, the media workers and the main queue idle, every
//! shown page finished with its fonts, and the render alike for a while (half
//! a second with a page on screen, whose engine hands its frames over late).
//! Waits 10 s at most (then takes the screen as it is). The virtual clock
//! stays where the test put it: what runs on it is the test's to finish.
//! Returns the picture (null when nothing was written).
QImage settledScreenshot(const QString& path);

} // namespace testsupport::review
