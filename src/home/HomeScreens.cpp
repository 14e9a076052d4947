#include "home/HomeScreens.h"

#include "home/IndexPageViewController.h"
#include "home/PageBridge.h"
#include "home/WebPageStore.h"
#include "home/WebScreens.h"
#include "platform/core/ResetRegistry.h"
#include "platform/ui/WebView.h"
#include "shell/ShellScreens.h"

namespace home {

namespace {
const platform::RegisteredReset resetRegistration(platform::ResetStage::Features, "WebPageStore",
                                                  [] { WebPageStore::setShared(nullptr); });
} // namespace

void registerScreens()
{
    // The page bridge's schemes and the offline copies' schemes.
    for (const char* scheme : {"getiosparam", "myweb", "webviewprogressproxy"})
        ui::WebView::registerScheme(QString::fromLatin1(scheme));
    WebPageStore::installWebHooks();

    shell::ShellScreens& screens = shell::ShellScreens::shared();
    screens.home = [] { return new IndexPageViewController_bak; };
    screens.portal = [](const QString& url, const QString& title) {
        auto* tab = new AddNewTypeViewController;
        tab->requestUrl = url;
        tab->titleStr = title;
        return tab;
    };
}

} // namespace home
