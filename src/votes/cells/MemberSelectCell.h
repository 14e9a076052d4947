#pragma once
// The tick row of the class choosers (votes and the class circle): a check
// button whose selected state shows the tick, and the row's title.

#include "platform/ui/lists/TableView.h"

namespace ui {
class Button;
class Label;
}

class MemberSelectCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit MemberSelectCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    static constexpr const char* kReuseIdentifier = "MemberSelectCell";

    ui::Button* checkBtn = nullptr;
    ui::Label* titleLab = nullptr;

protected:
    void layoutSubviews() override;
};
