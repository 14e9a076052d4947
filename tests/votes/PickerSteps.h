#pragma once
// The picture picker as a person works it: open an album by its row, tap
// pictures in the grid (wheeling the grid down to a row off screen).

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/Toolbar.h"
#include "platform/testing/TestDriver.h"
#include "votes/picker/PKRImagePickerController.h"

#include <gtest/gtest.h>

namespace votestest {

//! Taps the album row named `name` (the first row when none is); the grid
//! comes once the push has run and the thumbnails are decoded.
inline PKRAssetTablePicker* openAlbumNamed(PKRImagePickerController* picker, const QString& name)
{
    const auto& groups = picker->albumPicker()->assetGroups;
    int row = 0;
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name() == name)
            row = int(i);
    EXPECT_TRUE(ui::TestDriver::selectRow(picker->albumPicker()->tableView(), row));
    ui::TestDriver::settle();
    ui::TestDriver::waitForMedia();
    return qobject_cast<PKRAssetTablePicker*>(picker->topViewController());
}

//! Taps picture `i` of the grid where it is drawn.
inline void tapPicture(PKRAssetTablePicker* grid, int i)
{
    ui::TableView* table = grid->tableView();
    const ui::IndexPath ip = ui::IndexPath::forRow(i / grid->columns, 0);
    // Rows off screen have no cell: wheel the grid down until the row has one.
    const ui::Rect shown = ui::TestDriver::screenFrame(table);
    for (int turn = 0; turn < 50 && !table->cellForRow(ip); ++turn)
        ui::TestDriver::scrollWheel(shown.center(), -1);
    auto* cell = static_cast<PKRAssetCell*>(table->cellForRow(ip));
    ASSERT_NE(cell, nullptr);
    ui::ImageView* picture = cell->imageViewArray[i % grid->columns];
    ASSERT_TRUE(ui::TestDriver::scrollTo(picture));
    ASSERT_TRUE(ui::TestDriver::tap(picture));
}

//! Taps "确定" on the grid's toolbar: the chosen pictures go back.
inline bool finishPicking(PKRAssetTablePicker* grid)
{
    return ui::TestDriver::tapText(QStringLiteral("确定"), grid->navigationController()->toolbar());
}

} // namespace votestest
