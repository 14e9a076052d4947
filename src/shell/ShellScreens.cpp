/*
 * Keeps the makers of screens by name and turns a name into an open screen. Plain makers and
 * makers with an argument live in separate maps, and a third map marks the names to be presented
 * modally. Opening a name first builds the screen, then picks between pushing and presenting from
 * the screen's type, that mark and the opener's navigation controller.
 */
#include "shell/ShellScreens.h"

#include "platform/core/ResetRegistry.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/View.h"

namespace shell {

ShellScreens& ShellScreens::shared()
{
    // Built on first use, so registration does not depend on the order of static initialisation.
    // The reset at the end of the file assigns an empty value to this same object: references stay
    // valid, but every maker has to be registered again.
    static ShellScreens screens;
    return screens;
}

void ShellScreens::registerScreen(const QString& name, Maker maker)
{
    named_[name] = std::move(maker);
}

void ShellScreens::registerPresentedScreen(const QString& name, Maker maker)
{
    named_[name] = std::move(maker);
    presented_[name] = true;
}

void ShellScreens::registerScreen(const QString& name, ArgumentMaker maker)
{
    withArgument_[name] = std::move(maker);
}

namespace {
// "<name>:<argument>" splits at the first colon; a plain name has no argument.
std::pair<QString, QString> splitName(const QString& name)
{
    // Only the first colon counts, so "chat:a:b" gives "chat" and "a:b", and "chat:" gives "chat"
    // with an empty argument.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {name, QString()};
    return {name.left(colon), name.mid(colon + 1)};
}
} // namespace

ui::ViewController* ShellScreens::makeScreen(const QString& name) const
{
    // The whole name is tried first, so a plain maker registered under a name that itself contains
    // a colon wins over splitting it.
    if (const auto it = named_.find(name); it != named_.end() && it->second)
        return it->second();
    const auto [base, argument] = splitName(name);
    if (const auto it = withArgument_.find(base); it != withArgument_.end() && it->second)
        return it->second(argument);
    return nullptr;
}

ui::ViewController* ShellScreens::open(const QString& name, ui::ViewController* from, bool animated) const
{
    if (!from)
        return nullptr;
    ui::ViewController* screen = makeScreen(name);
    if (!screen)
        return nullptr;
    // This test comes first because a navigation controller must be neither pushed onto another
    // nor wrapped in a second one.
    if (auto* stack = qobject_cast<ui::NavigationController*>(screen)) {
        // A screen with a navigation of its own (the picture picker) is presented as it is.
        from->presentViewController(stack, animated);
    } else if (isPresented(name)) {
        from->presentViewController(new ui::NavigationController(screen), animated);
    } else if (auto* nav = from->navigationController()) {
        nav->pushViewController(screen, animated);
    } else {
        from->presentViewController(new ui::NavigationController(screen), animated);
    }
    // The caller gets the screen itself, even when it was wrapped in a navigation controller for
    // presenting.
    return screen;
}

bool ShellScreens::hasScreen(const QString& name) const
{
    if (const auto it = named_.find(name); it != named_.end() && it->second)
        return true;
    // No maker runs here, so a true result does not promise a screen: an argument maker may still
    // return null.
    const auto it = withArgument_.find(splitName(name).first);
    return it != withArgument_.end() && it->second;
}

QStringList ShellScreens::screenNames() const
{
    QStringList names;
    for (const auto& [name, maker] : named_)
        names << name;
    for (const auto& [name, maker] : withArgument_)
        names << name + QStringLiteral(":<argument>");
    names.sort();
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
