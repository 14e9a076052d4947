#include "notices/NoticesScreens.h"

#include "notices/NoticeComposers.h"
#include "notices/RecipientPickers.h"
#include "notices/SMSSearchViewController.h"
#include "notices/XxtPageViewController.h"
#include "shell/ShellScreens.h"

#include <QDir>

static void initNoticesResources() { Q_INIT_RESOURCE(notices); }

namespace notices {

void registerScreens()
{
    initNoticesResources();
    shell::ShellScreens& screens = shell::ShellScreens::shared();
    screens.notices = [] { return new XxtPageViewController; };
    // The screens of the send flows by name, so that each can be opened on its own.
    // The inbox presents the query screen; its back dismisses it.
    screens.registerPresentedScreen(QStringLiteral("notices.query"), [] { return new SMSSearchViewController; });
    screens.registerScreen(QStringLiteral("notices.compose"), [] { return new NewSMSViewController; });
    screens.registerScreen(QStringLiteral("notices.classes"), [] { return new ClassSelectViewController; });
    screens.registerScreen(QStringLiteral("notices.groups"), [] {
        auto* p = new TeacherGroupViewController;
        p->flag = QStringLiteral("TEACHERMSG");
        return p;
    });
    screens.registerScreen(QStringLiteral("notices.classteachers"), [] { return new MyClassTeacherViewController; });
}

} // namespace notices
