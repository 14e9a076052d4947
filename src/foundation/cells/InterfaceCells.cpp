/*
 * Builds the views of several table cells at fixed positions, mostly for a width of 320 points,
 * and leaves their content to the screens. The message cells share a base class that makes the
 * background first; each constructor then calls the base's helpers between creating its own views.
 * That order matters, since a view made later lies over an earlier one where they overlap. The
 * remaining cells create their views directly in their constructors.
 */
#include "foundation/cells/InterfaceCells.h"

#include "platform/ui/core/Font.h"

namespace {

ui::Label* makeLabel(ui::View* parent, const ui::Rect& frame, double size, const QColor& colour = Qt::black)
{
    auto* l = new ui::Label(frame, parent);
    l->setFont(ui::Font::systemFont(size));
    l->setTextColor(colour);
    return l;
}

ui::ImageView* makeImageView(ui::View* parent, const ui::Rect& frame)
{
    return new ui::ImageView(frame, parent);
}

} // namespace

MessageBoxCell::MessageBoxCell(ui::CellStyle style, const QString& reuseIdentifier, const ui::Rect& background)
    : ui::TableViewCell(style, reuseIdentifier)
{
    bg = makeImageView(contentView(), background);
}

// The base constructor makes only the background. The pointers set by this helper and the two
// below stay null until a cell's constructor calls them, so a new message cell has to call all
// three.
void MessageBoxCell::makeTitleAndTime(const ui::Rect& title, const ui::Rect& time)
{
    sms_title = makeLabel(contentView(), title, 15);
    send_time = makeLabel(contentView(), time, 12, QColor(120, 120, 120));
}

// A cell that has no place for one of these passes an empty rectangle: the view takes no room, yet
// its pointer is valid for code that fills every message cell alike.
void MessageBoxCell::makeSenderRow(const ui::Rect& number, const ui::Rect& flag, const ui::Rect& picture)
{
    user_num = makeLabel(contentView(), number, 12);
    send_flag = makeLabel(contentView(), flag, 12);
    send_img = makeImageView(contentView(), picture);
}

void MessageBoxCell::makeSeparator(const ui::Rect& line)
{
    // These two get no area, but they exist, so setting an image on them is harmless.
    b_img = makeImageView(contentView(), ui::Rect(0, 0, 0, 0));
    sp_img = makeImageView(contentView(), ui::Rect(0, 0, 0, 0));
    sp_line = makeImageView(contentView(), line);
}

NoticeInfoCell::NoticeInfoCell(ui::CellStyle style, const QString& reuseIdentifier)
    : MessageBoxCell(style, reuseIdentifier, ui::Rect(8, 4, 304, 112))
{
    ui::View* c = contentView();
    // Made before the title and time so that the strip lies behind them; it covers the top 30
    // points of the background.
    title_bg = makeImageView(c, ui::Rect(8, 4, 304, 30));
    makeTitleAndTime(ui::Rect(16, 8, 200, 22), ui::Rect(216, 8, 90, 22));
    makeSenderRow(ui::Rect(16, 90, 100, 18), ui::Rect(120, 90, 100, 18), ui::Rect(280, 90, 18, 18));
    // Fills the gap between the title strip, which ends at 34, and the separator: 36 plus 50 is
    // 86, exactly where the line starts.
    sms_content = new ui::TextView(ui::Rect(12, 36, 296, 50), c);
    sms_content->setFont(ui::Font::fontWithName(QStringLiteral("Arial"), 14));
    sms_content->setEditable(false); // the message is read, never typed into
    reply = new ui::Button(ui::Rect(250, 88, 50, 22), c);
    makeSeparator(ui::Rect(8, 86, 304, 1));
}

ReceviceSMSBoxCell::ReceviceSMSBoxCell(ui::CellStyle style, const QString& reuseIdentifier)
    : MessageBoxCell(style, reuseIdentifier, ui::Rect(0, 0, 320, 90))
{
    ui::View* c = contentView();
    // The button and the type label share one frame, and the label is made second so that its text
    // lies over the button.
    typeBtn = new ui::Button(ui::Rect(10, 8, 40, 20), c);
    typeLabel = makeLabel(c, ui::Rect(10, 8, 40, 20), 12);
    makeTitleAndTime(ui::Rect(56, 8, 170, 20), ui::Rect(230, 8, 80, 20));
    schoolLabel = makeLabel(c, ui::Rect(56, 30, 250, 18), 12, QColor(120, 120, 120));
    sms_content = makeLabel(c, ui::Rect(10, 50, 300, 32), 14);
    sms_content->setNumberOfLines(2);
    // Only the picture is visible in this cell; the number and the flag get empty frames.
    makeSenderRow(ui::Rect(0, 0, 0, 0), ui::Rect(0, 0, 0, 0), ui::Rect(292, 30, 18, 18));
    reply = new ui::Button(ui::Rect(0, 0, 0, 0), c);
    // The line takes the last point of the 90 point background, from 89 to 90, so the two have to
    // change together.
    makeSeparator(ui::Rect(0, 89, 320, 1));
}

SendSMSBoxCell::SendSMSBoxCell(ui::CellStyle style, const QString& reuseIdentifier)
    : MessageBoxCell(style, reuseIdentifier, ui::Rect(0, 0, 320, 90))
{
    ui::View* c = contentView();
    typeLabel = makeLabel(c, ui::Rect(10, 8, 40, 20), 12);
    makeTitleAndTime(ui::Rect(56, 8, 170, 20), ui::Rect(230, 8, 80, 20));
    school = makeLabel(c, ui::Rect(56, 30, 200, 18), 12, QColor(120, 120, 120));
    // 40 points narrower than in the received message cell: the text ends at 270 and leaves room
    // for the delete button at 276.
    sms_content = makeLabel(c, ui::Rect(10, 50, 260, 32), 14);
    sms_content->setNumberOfLines(2);
    // Nothing of the sender row is visible here, but the base class's pointers are still set.
    makeSenderRow(ui::Rect(0, 0, 0, 0), ui::Rect(0, 0, 0, 0), ui::Rect(0, 0, 0, 0));
    deleteSMS = new ui::Button(ui::Rect(276, 50, 34, 30), c);
    makeSeparator(ui::Rect(0, 89, 320, 1));
}

GroupInfoCell::GroupInfoCell(ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    ui::View* c = contentView();
    group_avator = makeImageView(c, ui::Rect(10, 7, 36, 36));
    // Made in code: the avatar is masked to a round shape.
    group_avator->setClipsToBounds(true);
    // Half of the 36 point side, which makes the square a circle; a new avatar size needs a new
    // radius.
    group_avator->setCornerRadius(18);
    group_name = makeLabel(c, ui::Rect(56, 14, 170, 22), 15);
    // Picture, caption and button share one frame and are stacked in this order, so the button is
    // on top and covers the whole badge.
    set_bg = makeImageView(c, ui::Rect(236, 12, 74, 26));
    set_title = makeLabel(c, ui::Rect(236, 12, 74, 26), 12, Qt::white);
    set_title->setTextAlignment(ui::TextAlignment::Center);
    del_bt = new ui::Button(ui::Rect(236, 12, 74, 26), c);
}

SendTeacherList::SendTeacherList(ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    ui::View* c = contentView();
    // Three columns, ending at 110, 195 and 310, with 5 points between neighbours.
    teacher_name = makeLabel(c, ui::Rect(10, 10, 100, 24), 15);
    teacher_type = makeLabel(c, ui::Rect(115, 10, 80, 24), 13, QColor(120, 120, 120));
    teacher_phone = makeLabel(c, ui::Rect(200, 10, 110, 24), 13);
}

ChangeyItemCell::ChangeyItemCell(ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    ui::View* c = contentView();
    notice_pic = makeImageView(c, ui::Rect(10, 10, 24, 24));
    // Starts 10 points after the picture, which ends at 34, and has the same top and height, so
    // both sit on one line.
    name = makeLabel(c, ui::Rect(44, 10, 260, 24), 15);
}

MyClassTableViewCell::MyClassTableViewCell(ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    ui::View* c = contentView();
    // The school has the first line to itself at the full 300 points. Grade and class share the
    // second, from 10 to 150 and from 160 to 310.
    schoolL = makeLabel(c, ui::Rect(10, 6, 300, 20), 15);
    gradeL = makeLabel(c, ui::Rect(10, 28, 140, 18), 13, QColor(120, 120, 120));
    classL = makeLabel(c, ui::Rect(160, 28, 150, 18), 13, QColor(120, 120, 120));
}
