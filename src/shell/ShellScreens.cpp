#include "shell/ShellScreens.h"

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace shell {

ShellScreens& ShellScreens::shared()
{
    static ShellScreens screens;
    return screens;
}

EmptyTabViewController::EmptyTabViewController(const QString& title)
{
    setTitle(title);
}

void EmptyTabViewController::viewDidLoad()
{
    view()->setBackgroundColor(Qt::white);
    auto* label = new ui::Label(title(), {0, 200, view()->width(), 30}, view());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(QColor(150, 150, 150));
    label->setAutoresizesWidth(true);
}

} // namespace shell
