// The test driver's two-finger gestures and the media screens (picker, camera, cropper).
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/media/ImageCropperViewController.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/core/PinchPanGesture.h"
#include "platform/ui/lists/TableView.h"
#include "platform/testing/TestDriver.h"

namespace ui {

// Spreads the two fingers in `steps` even moves from 100 apart to 100 times `scale`, around the
// view's middle. A null view or fewer than one step makes no touch at all.
void TestDriver::pinch(View* view, double scale, int steps)
{
    if (!view || steps < 1)
        return;
    const double spread = 100;
    TwoFingerTouch::begin(view, view->bounds().center(), spread);
    for (int i = 1; i <= steps; ++i) {
        // Each move comes 16 ms later on the virtual clock, so the default eight steps last 0.128
        // s.
        platform::Clock::advance(0.016);
        // The spread is worked out from the start, not from the last move, so rounding does not
        // add up: scale 2 in 8 steps gives 112.5, 125 and so on up to 200. The zero point keeps
        // the fingers' middle still.
        TwoFingerTouch::move(Point(0, 0), spread * (1 + (scale - 1) * double(i) / steps));
    }
    TwoFingerTouch::end();
    platform::MainQueue::drain();
}

void TestDriver::twoFingerDrag(View* view, const Point& delta, int steps)
{
    if (!view || steps < 1)
        return;
    TwoFingerTouch::begin(view, view->bounds().center(), 100);
    for (int i = 1; i <= steps; ++i) {
        platform::Clock::advance(0.016);
        // The shift counts from where the fingers went down: a delta of 80 in 8 steps passes 10,
        // 20, up to 80. The spread stays at 100, so the gesture does not pinch.
        TwoFingerTouch::move(delta * (double(i) / steps), 100);
    }
    TwoFingerTouch::end();
    platform::MainQueue::drain();
}

void TestDriver::waitForMedia()
{
    // Reads and decodes run on the global queue and post their results to the
    // main queue; those may post again (a thumbnail per cell made on reload).
    for (int round = 0; round < 4; ++round) {
        // The background work must end before the drain, or its results would not yet be queued
        // for the main queue.
        platform::DispatchQueue::global().waitIdle();
        platform::MainQueue::drain();
    }
}

bool TestDriver::pickFromLibrary(ImagePickerController* picker, const QString& album, int index, Where where)
{
    const QString action = QStringLiteral("pickFromLibrary(\"%1\", %2)").arg(album).arg(index);
    if (!picker)
        return check(where, action, QStringLiteral("no picker given"));
    waitForMedia();
    if (!picker->topViewController())
        return check(where, action, QStringLiteral("the picker shows no screen"));
    // The saved-photos source shows its album's grid at once; the library
    // source lists the albums first.
    if (auto* table = find<TableView>(picker->topViewController()->view())) {
        const QStringList rows = rowTexts(table);
        int row = -1;
        // The " (" ends the album's name, so "Trip" does not match a row "Trip 2 (5)". With
        // several matches the last row wins.
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].startsWith(album + QStringLiteral(" (")))
                row = i;
        if (row < 0)
            return check(where, action, QStringLiteral("no such album among [%1]").arg(rows.join(QStringLiteral("] ["))));
        // selectRow() gets the test's own `where` and reports its miss itself; a check() here
        // would report it twice.
        if (!selectRow(table, row, 0, where))
            return false;
        // The transition has to finish before the new screen's reads are waited for; the top
        // screen is then asked for afresh below.
        settle();
        waitForMedia();
    }
    auto* grid = find<CollectionView>(picker->topViewController()->view());
    if (!grid)
        return check(where, action, QStringLiteral("the picker shows no grid"));
    if (index < 0 || index >= grid->numberOfItems(0))
        return check(where, action, QStringLiteral("the album holds %1 items").arg(grid->numberOfItems(0)));
    // The finger taps the thumbnail where it is drawn, once the grid shows it.
    const IndexPath item = IndexPath::forRow(index, 0);
    grid->scrollToItem(item, false);
    platform::MainQueue::drain();
    CollectionViewCell* cell = grid->cellForItem(item);
    if (!cell)
        return check(where, action, QStringLiteral("the grid draws no cell for item %1").arg(index));
    // tapView() gives the reason for a miss, or an empty string for a hit, which check() turns
    // into true.
    return check(where, action, tapView(cell));
}

bool TestDriver::takePicture(ImagePickerController* picker, Where where)
{
    const QString action = QStringLiteral("takePicture");
    if (!picker || !picker->topViewController())
        return check(where, action, picker ? QStringLiteral("the picker shows no screen") : QStringLiteral("no picker given"));
    auto* shutter = find<Button>(picker->topViewController()->view(),
                                 [](Button* b) { return b->accessibilityLabel() == QStringLiteral("拍照"); });
    if (!shutter)
        return check(where, action, QStringLiteral("the picker shows no shutter (a library picker?)"));
    return tap(shutter, where);
}

bool TestDriver::crop(ImageCropperViewController* cropper, double zoom, const Point& offset, Where where)
{
    if (!cropper)
        return check(where, QStringLiteral("crop"), QStringLiteral("no cropper given"));
    // Zoom and offset are set directly, without gestures; only the confirming press is a real tap,
    // which can miss.
    cropper->setZoomScale(zoom);
    cropper->setOffset(offset);
    return tapText(QStringLiteral("确定"), cropper->view(), where);
}

} // namespace ui
