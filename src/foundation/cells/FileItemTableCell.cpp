/*
 * Implements a row with a check image that appears in editing mode, and variants that add text
 * columns. setEditing() drives the row: it creates the check image on first need, refreshes it
 * through setChecked() and hands the movement to setCheckImageViewCenter(). The Look given to the
 * constructor decides which artwork stands for each state and whether editing makes the labels
 * bold. Extra labels are created by the first setShow call for their column and reused afterwards.
 */
#include "foundation/cells/FileItemTableCell.h"

#include "foundation/internal/FoundationImages.h"
#include "platform/ui/core/Font.h"

namespace {


// Takes the artwork's top left pixel as a flat colour, so an image with a gradient or pattern
// contributes just that one pixel. A missing image gives white.
QColor patternColour(const QString& name)
{
    const ui::Image image = foundation::imageNamed(name);
    return image.isNull() ? QColor(Qt::white) : image.qimage().pixelColor(0, 0);
}

// Takes the pointer by reference so that the first call can fill the caller's member. Frame and
// font count on that call only; later calls change just visibility and text.
ui::Label* showLabel(ui::Label*& label, ui::View* cell, const ui::Rect& frame, const QFont& font, bool show,
                     const QString& text)
{
    if (!label) {
        label = new ui::Label(frame, cell);
        label->setFont(font);
        label->setBackgroundColor(ui::Colors::clear());
        label->setTextColor(Qt::black);
    }
    label->setHidden(!show);
    label->setText(text);
    return label;
}

} // namespace

FileItemTableCell::FileItemTableCell(ui::CellStyle style, const QString& reuseIdentifier)
    : FileItemTableCell(Look{QStringLiteral("Selected.png"), QStringLiteral("Unselected.png"), true}, style,
                        reuseIdentifier)
{
}

FileItemTableCell::FileItemTableCell(const Look& look, ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier), look_(look)
{
}

FileItemTableCell::~FileItemTableCell() = default;

void FileItemTableCell::ensureCheckImage()
{
    // Called from several places, so an existing view is kept along with its position and hidden
    // state.
    if (m_checkImageView)
        return;
    // The tick is drawn at its artwork's size in points.
    const ui::Image image = foundation::imageNamed(m_checked ? look_.checkedImage : look_.uncheckedImage);
    m_checkImageView = new ui::ImageView(this);
    m_checkImageView->setImage(image);
    m_checkImageView->setFrame(ui::Rect(0, 0, image.size().width(), image.size().height()));
}

void FileItemTableCell::setEditing(bool editing, bool animated)
{
    // Must be tested before the base call, which updates the state it compares. A repeated call
    // would otherwise restart the slide from outside the row.
    if (editing == isEditing())
        return;
    ui::TableViewCell::setEditing(editing, animated);
    const double midY = bounds().height() / 2;
    if (editing) {
        setSelectionStyle(ui::CellSelectionStyle::None);
        auto* background = new ui::View();
        background->setBackgroundColor(Qt::white);
        setBackgroundView(background);
        for (ui::Label* label : {textLabel(), detailTextLabel()}) {
            if (look_.boldLabels)
                label->setFont(ui::Font::boldSystemFont(15));
            label->setBackgroundColor(ui::Colors::clear());
            label->setTextColor(Qt::black);
        }
        ensureCheckImage();
        // The check image may be left over from an earlier editing session and still show the
        // tick, so it is redrawn from m_checked. The same call replaces the white background
        // colour set above.
        setChecked(m_checked);
        // Starts just beyond the left edge: an image 30 wide gets its centre at x = -15, so its
        // right edge touches 0. It then slides to x = 20.5 while fading in.
        m_checkImageView->setCenter(ui::Point(-m_checkImageView->width() / 2, midY));
        m_checkImageView->setAlpha(0);
        setCheckImageViewCenter(ui::Point(20.5, midY), 1, animated);
    } else {
        // Cleared directly instead of through setChecked(), so the picture does not switch while
        // it slides out; the next entry into editing mode refreshes it.
        m_checked = false;
        setSelectionStyle(ui::CellSelectionStyle::Blue);
        setBackgroundView(nullptr);
        if (m_checkImageView)
            setCheckImageViewCenter(ui::Point(-m_checkImageView->width() / 2, midY), 0, animated);
    }
}

void FileItemTableCell::setCheckImageViewCenter(const ui::Point& center, double alpha, bool animated)
{
    if (!m_checkImageView)
        return;
    ui::ImageView* check = m_checkImageView;
    if (animated) {
        ui::AnimationOptions options;
        options.curve = ui::AnimationCurve::EaseInOut;
        // If editing is toggled during the slide, the new movement continues from where the image
        // is now instead of jumping.
        options.beginFromCurrentState = true;
        ui::View::animate(0.3, 0, options, [check, center, alpha] {
            check->setCenter(center);
            check->setAlpha(alpha);
        });
    } else {
        check->setCenter(center);
        check->setAlpha(alpha);
    }
}

void FileItemTableCell::setChecked(bool checked)
{
    // Before the check image exists only the flag is stored, and ensureCheckImage() picks the
    // matching artwork from it later.
    if (m_checkImageView)
        m_checkImageView->setImage(foundation::imageNamed(checked ? look_.checkedImage : look_.uncheckedImage));
    // The colour is the same for ticked and unticked rows; it is applied only while the row has a
    // background view.
    if (ui::View* background = backgroundView())
        background->setBackgroundColor(patternColour(QStringLiteral("sms_singlelink_bg")));
    m_checked = checked;
}

void FileItemTableCell::HideCheckedImpl(bool hide)
{
    // Creates the image if needed, so that hiding also works before the first editing session.
    // setEditing() does not touch the hidden flag, so the choice lasts until it is changed here.
    ensureCheckImage();
    m_checkImageView->setHidden(hide);
}

// The "letter_class" members show "letter_class_un.png" for a ticked row
// (its artwork is the tick) and "letter_class_check.png" for an unticked one.
FileItem_CheckTableCell::FileItem_CheckTableCell(ui::CellStyle style, const QString& reuseIdentifier)
    : FileItemTableCell(Look{QStringLiteral("letter_class_un.png"), QStringLiteral("letter_class_check.png"), false},
                        style, reuseIdentifier)
{
}

FileItem_CheckTableCell_TwoPara::FileItem_CheckTableCell_TwoPara(ui::CellStyle style, const QString& reuseIdentifier)
    : FileItemTableCell(Look{QStringLiteral("letter_class_un.png"), QStringLiteral("letter_class_check.png"), true},
                        style, reuseIdentifier)
{
}

void FileItem_CheckTableCell_TwoPara::setShow_one(bool show, const QString& text)
{
    showLabel(m_label_one, this, ui::Rect(48, 10, 85, 28), ui::Font::boldSystemFont(15), show, text);
}

void FileItem_CheckTableCell_TwoPara::setShow_two(bool show, const QString& text)
{
    // Has to be read before showLabel(), which fills the pointer; the wrapping is then set up just
    // once. The column is 38 high to leave room for more than one line.
    const bool made = m_label_two != nullptr;
    showLabel(m_label_two, this, ui::Rect(148, 5, 155, 38), ui::Font::fontWithName(QStringLiteral("Arial-Bold"), 12),
              show, text);
    if (!made) {
        m_label_two->setNumberOfLines(0);
        m_label_two->setLineBreakMode(ui::LineBreakMode::WordWrap);
    }
}

FileItem_CheckTableCell_ThreePara::FileItem_CheckTableCell_ThreePara(ui::CellStyle style,
                                                                     const QString& reuseIdentifier)
    : FileItemTableCell(Look{QStringLiteral("letter_class_un.png"), QStringLiteral("letter_class_check.png"), false},
                        style, reuseIdentifier)
{
}

// The three columns run from 48 to 116, 120 to 205 and 205 to 340. Widening one means moving those
// after it.
void FileItem_CheckTableCell_ThreePara::setShow_one(bool show, const QString& text)
{
    showLabel(m_label_one, this, ui::Rect(48, 10, 68, 28), ui::Font::fontWithName(QStringLiteral("Arial-Bold"), 12),
              show, text);
}

void FileItem_CheckTableCell_ThreePara::setShow_two(bool show, const QString& text)
{
    showLabel(m_label_two, this, ui::Rect(120, 10, 85, 28), ui::Font::fontWithName(QStringLiteral("Arial-Bold"), 12),
              show, text);
}

void FileItem_CheckTableCell_ThreePara::setShow_three(bool show, const QString& text)
{
    // Remembers whether the label is new before showLabel() creates it, so the alignment is set
    // only on the first call.
    const bool made = m_label_three != nullptr;
    showLabel(m_label_three, this, ui::Rect(205, 10, 135, 28),
              ui::Font::fontWithName(QStringLiteral("Arial-Bold"), 10), show, text);
    if (!made)
        m_label_three->setTextAlignment(ui::TextAlignment::Center);
}
