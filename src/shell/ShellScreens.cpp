#include "shell/ShellScreens.h"

#include "platform/core/ResetRegistry.h"
#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace shell {

ShellScreens& ShellScreens::shared()
{
    static ShellScreens screens;
    return screens;
}

void ShellScreens::registerScreen(const QString& name, Maker maker)
{
    named_[name] = std::move(maker);
}

ui::ViewController* ShellScreens::makeScreen(const QString& name) const
{
    const auto it = named_.find(name);
    return it != named_.end() && it->second ? it->second() : nullptr;
}

bool ShellScreens::hasScreen(const QString& name) const
{
    const auto it = named_.find(name);
    return it != named_.end() && it->second;
}

QStringList ShellScreens::screenNames() const
{
    QStringList names;
    for (const auto& [name, maker] : named_)
        names << name;
    return names;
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

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Shell, "ShellScreens",
                                                  [] { shell::ShellScreens::shared() = {}; });
} // namespace
