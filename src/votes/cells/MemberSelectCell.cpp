/*
 * Lays out a list row whose owner sets the title and the tick through the two public pointers. The
 * constructor creates the views once, and layoutSubviews centres them vertically for whatever
 * height the row gets.
 */
#include "votes/cells/MemberSelectCell.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"

using namespace ui;

MemberSelectCell::MemberSelectCell(const QString& reuseIdentifier) : TableViewCell(CellStyle::Default, reuseIdentifier)
{
    setSelectionStyle(CellSelectionStyle::None);
    checkBtn = new Button(Rect(32, 3, 24, 24), contentView());
    // The ticked picture is "letter_class_un", the unticked one "letter_class_check".
    checkBtn->setImageNamed(QStringLiteral("letter_class_check.png"), StateNormal);
    checkBtn->setImageNamed(QStringLiteral("letter_class_un.png"), StateSelected);
    // The button takes no touches of its own, so ticking is left to whoever handles the row's tap.
    checkBtn->setUserInteractionEnabled(false);
    titleLab = new Label(Rect(64, 5, 220, 20), contentView());
    titleLab->setFont(Font::systemFont(14));
}

void MemberSelectCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const Rect b = contentView()->bounds();
    checkBtn->setFrame(Rect(32, (b.height() - 24) / 2, 24, 24));
    titleLab->setFrame(Rect(64, (b.height() - 20) / 2, b.width() - 74, 20));
}
