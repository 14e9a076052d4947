#include "notices/NoticeCells.h"

#include "platform/core/Bundle.h"
#include "platform/ui/core/Font.h"

namespace notices {

double screenWidth() { return platform::Device::screenSize().width(); }
double screenHeight() { return platform::Device::screenSize().height(); }

namespace {
const QColor kLine(209, 210, 211);
const QColor kType(145, 145, 145);
const QColor kGrey(178, 179, 180);

//! `lines` holds the row's separators: the content view, or the cell itself
//! for a row with an accessory, whose content view stops short of the
//! accessory while the separators run the screen's whole width.
void startCell(ui::TableViewCell* cell, const QColor& content, ui::View* lines)
{
    cell->setSelectionStyle(ui::CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->contentView()->setBackgroundColor(content);
    auto* line = new ui::View(ui::Rect(0, 0, screenWidth(), 0.5), lines);
    line->setBackgroundColor(kLine);
}

ui::Label* label(const ui::Rect& frame, const QFont& font, const QColor& color, ui::View* parent)
{
    auto* l = new ui::Label(frame, parent);
    l->setFont(font);
    l->setTextColor(color);
    l->setBackgroundColor(Qt::transparent);
    return l;
}
} // namespace

ReceviceSMSTableViewCell::ReceviceSMSTableViewCell(ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    const double W = screenWidth();
    ui::View* c = contentView();
    startCell(this, Qt::white, c);
    image = new ui::ImageView(ui::Rect(10, 15, 35, 35), c);
    image->setImageNamed(QStringLiteral("yd"));
    typeLabel = label(ui::Rect(0, image->frame().bottom(), image->frame().width() + 2 * image->frame().x() + 5, 26),
                      ui::Font::boldSystemFont(10), kType, c);
    typeLabel->setTextAlignment(ui::TextAlignment::Center);
    auto* clock = new ui::ImageView(ui::Rect(55, 20, 15, 15), c);
    clock->setImageNamed(QStringLiteral("data_clock"));
    timeLabel = label(ui::Rect(75, 20, 200, 15), ui::Font::systemFont(12), kGrey, c);
    contentLabel = label(ui::Rect(60, timeLabel->frame().bottom(), W - 60, 35), ui::Font::boldSystemFont(14), Qt::black, c);
    contentLabel->setNumberOfLines(2);
    nameLabel = label(ui::Rect(W - 80, 15, 80, 25), ui::Font::boldSystemFont(14), kGrey, c);
}

SendSMSTableViewCell::SendSMSTableViewCell(ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    const double W = screenWidth();
    ui::View* c = contentView();
    startCell(this, Qt::white, c);
    auto* icon = new ui::ImageView(ui::Rect(10, 15, 35, 35), c);
    icon->setImageNamed(QStringLiteral("fjx_type_logo"));
    typeLabel = label(ui::Rect(0, icon->frame().bottom(), icon->frame().width() + 2 * icon->frame().x() + 5, 26),
                      ui::Font::boldSystemFont(10), kType, c);
    typeLabel->setTextAlignment(ui::TextAlignment::Center);
    auto* clock = new ui::ImageView(ui::Rect(W - 140, 20, 15, 15), c);
    clock->setImageNamed(QStringLiteral("data_clock"));
    timeLabel = label(ui::Rect(clock->frame().right() + 5, 20, 200, 15), ui::Font::systemFont(12), kGrey, c);
    contentLabel = label(ui::Rect(60, timeLabel->frame().bottom(), W - 65, 35), ui::Font::boldSystemFont(14), Qt::black, c);
    contentLabel->setNumberOfLines(2);
    numLabel = label(ui::Rect(icon->frame().right() + icon->frame().x(), 15, 100, 25), ui::Font::boldSystemFont(14), kGrey, c);
}

NewSMSTableViewCell::NewSMSTableViewCell(ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    const double W = screenWidth();
    ui::View* c = contentView();
    startCell(this, Qt::transparent, this);
    bottomLineView = new ui::View(ui::Rect(0, 49.5, W, 0.5), this);
    bottomLineView->setBackgroundColor(kLine);
    bottomLineView->setHidden(true);
    cellImg = new ui::ImageView(ui::Rect(10, (50 - 19.5) / 2, 25.5, 19.5), c);
    label = new ui::Label(ui::Rect(cellImg->frame().right() + 10, 0, 200, 50), c);
    label->setFont(ui::Font::systemFont(16));
    label->setBackgroundColor(Qt::transparent);
}

} // namespace notices
