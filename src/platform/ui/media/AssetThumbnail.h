#pragma once

#include "platform/media/PhotoLibrary.h"

namespace ui {

class ImageView;

//! Shows a photo-library item's square thumbnail in an image view: from the
//! thumbnail cache at once, or decoded off the UI thread and put in when it is
//! ready. A later call for the same view (a reused cell) wins; a view that is
//! gone by then is left alone. `points` is the thumbnail's side in points (it
//! is decoded at twice that in pixels).
void showAssetThumbnail(ImageView* view, const platform::media::Asset& asset, int points = 75);

} // namespace ui
