/*
 * Builds a two-label collection cell and a modal one-line prompt. The prompt's owner sets callBack
 * and calls show(); the two buttons then end it through cancelAction or sureAction. Both ways out
 * meet in cancelAction, which hides the view and schedules its deletion, so a prompt serves for
 * one showing only.
 */
#include "votes/SpareVoteViews.h"

#include "foundation/AppWindow.h"
#include "foundation/UIButtonStateTint.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/core/Window.h"
#include "votes/cells/CreateVoteCells.h"
#include "votes/cells/VoteCells.h"

#include <QPointer>

using namespace ui;

votecommCell::votecommCell(QWidget* parent) : CollectionViewCell(parent)
{
    titleLab = new Label(contentView());
    titleLab->setFont(Font::systemFont(17));
    contentLab = new Label(contentView());
    contentLab->setFont(Font::systemFont(14));
    contentLab->setNumberOfLines(0);
}

void votecommCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    const Rect b = contentView()->bounds();
    titleLab->setFrame(Rect(8, 4, b.width() - 16, 22));
    contentLab->setFrame(Rect(8, 28, b.width() - 16, b.height() - 32));
}

ContentInputView::ContentInputView(const Rect& frame, const QString& info, QWidget* parent) : View(frame, parent)
{
    // The frame passed in is overridden here, so bounds(), width() and height() below measure the
    // whole screen.
    setFrame(PhoneWindow::shared().screenBounds());
    setBackgroundColor(Qt::transparent);
    setUserInteractionEnabled(true);
    auto* backdrop = new View(bounds(), this);
    backdrop->setBackgroundColor(Qt::black);
    backdrop->setAlpha(0.8);
    const double bw = width() - 30;
    // On a 320 x 568 screen bw is 290 and the box lands at (15, 199), its middle 50 points above
    // the screen's.
    auto* box = new View(Rect((width() - bw) / 2, height() / 2 - 50 - 35, bw, 70), this);
    votes::handleViewLayer(box);
    mInputView = new TextField(box);
    mInputView->setFrame(Rect(7, 5, bw - 15, 30));
    mInputView->setBorderStyle(TextBorderStyle::RoundedRect);
    mInputView->setPlaceholder(QStringLiteral("请输入内容"));
    mInputView->setText(info);
    // An edit is turned down only while the field has the focus and refuseEmojiKeyboard() returns
    // true.
    mInputView->shouldChangeCharacters = [this](int, int, const QString&) {
        return !(mInputView->isFirstResponder() && votes::refuseEmojiKeyboard());
    };
    QPointer<ContentInputView> self(this);
    // Capturing by reference works because this helper runs only inside the constructor; the
    // actions outlive it, so they carry the weak pointer by value.
    auto button = [&](const QString& title, double x, std::function<void()> action) {
        auto* b = new Button(Rect(x, 39, bw / 2 - 20, 23), box);
        b->setTitle(title);
        b->setTitleColor(Qt::white);
        UIButtonStateTint::setBackgroundColor(b, QColor(74, 174, 204), StateNormal);
        b->addAction(ControlEvent::TouchUpInside, std::move(action));
        return b;
    };
    cancelButton = button(QStringLiteral("取消"), 10, [self] {
        if (self)
            self->cancelAction();
    });
    sureButton = button(QStringLiteral("确定"), bw / 2 + 10, [self] {
        if (self)
            self->sureAction();
    });
}

void ContentInputView::show()
{
    if (!AppWindow::addOnTop(this))
        raise();
    mInputView->becomeFirstResponder();
}

void ContentInputView::cancelAction()
{
    mInputView->resignFirstResponder();
    hide();
    // Deletion waits for the event loop, so the button handler that led here finishes on a live
    // object.
    deleteLater();
}

void ContentInputView::sureAction()
{
    const QString text = mInputView->text();
    if (!text.isEmpty() && callBack)
        callBack(text);
    cancelAction();
}
