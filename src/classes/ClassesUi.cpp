/*
 * Supplies the labels, section headers and loading messages that the class screens share. Reply
 * handlers pass through acceptReply or requestFailed, which take the overlay down before a message
 * is shown. Both the overlay and the messages go through the one shared LoadingClass object.
 */
#include "classes/ClassesUi.h"

#include "classes/ClassesLogic.h"

#include "foundation/hud/LoadingClass.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/Window.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/View.h"

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void initClassesResources() { Q_INIT_RESOURCE(classes); }

namespace classes {

ui::View* sectionHeaderView(double width, double height, const QString& text)
{
    auto* header = new ui::View(ui::Rect(0, 0, width, height));
    header->setBackgroundColor(rgb(235, 235, 235));
    label(ui::Rect(15, 0, 200, height), text, ui::Font::boldSystemFont(16), Qt::black, header);
    return header;
}

ui::Label* label(const ui::Rect& frame, const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* l = new ui::Label(text, frame, parent);
    l->setFont(font);
    l->setTextColor(color);
    l->setBackgroundColor(Qt::transparent);
    return l;
}

void showLoading() { LoadingClass::shared().showLoading(QStringLiteral("正在努力获取中，请稍候")); }
void hideLoading() { LoadingClass::shared().hideLoading(); }
void showContent(const QString& text) { LoadingClass::shared().showContent(text); }

bool acceptReply(const QVariantMap& reply)
{
    // Hiding comes first, so the overlay goes for a refused reply as well as for an accepted one.
    hideLoading();
    logResult(reply);
    if (succeeded(reply))
        return true;
    showContent(messageOf(reply));
    return false;
}
void showRequestFailed() { showContent(QStringLiteral("请求出错，请稍后再试")); }
void requestFailed(serverclient::JSONReplyOperation*, const serverclient::ServerError&)
{
    hideLoading();
    showRequestFailed();
}

void loadResources()
{
    // The static initializer runs once, on the first call, so each screen may call this freely.
    static const bool loaded = [] {
        initClassesResources();
        return true;
    }();
    Q_UNUSED(loaded);
}

} // namespace classes
