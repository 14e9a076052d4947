/*
 * Builds the panels under the chat input: an emoji grid with delete and send keys, a panel that
 * wraps it, and a panel of extra actions. A press in the grid goes from FacialView to NQFaceView,
 * its delegate, which passes it on to its own delegate with a flag telling deletion from
 * insertion. Without a delegate a press has no effect.
 */
#include "chat/ChatResources.h"
#include "chat/ChatPanels.h"

#include "chat/Emoji.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"

namespace chat {

namespace {
// Grid buttons use their index, at most 39, as tag, so this value can't be mistaken for a face.
constexpr int kDeleteTag = 10000;
}

// ---- Emoji grid ---------------------------------------------------------

FacialView::FacialView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent), faces_(Emoji::allEmoji())
{
    ensureChatResources();
}

// Both arguments are ignored; cells are an eighth of the view's width and a fifth of its height,
// so the frame must be set beforehand. Each call adds a new set of buttons, so it is meant to run
// once per view.
void FacialView::loadFacialView(int, const ui::Size&)
{
    const double cw = width() / 8, ch = height() / 5;
    auto* del = new ui::Button(ui::ButtonType::Custom);
    del->setBackgroundColor(ui::Colors::clear());
    del->setFrame(ui::Rect(7 * cw, 4 * ch, cw, ch));
    del->setImageNamed(QStringLiteral("faceDelete"));
    del->setTag(kDeleteTag);
    del->setAccessibilityLabel(QStringLiteral("删除"));
    del->addAction(ui::ControlEvent::TouchUpInside, [this, del] { selected(del); });
    addSubview(del);

    auto* send = new ui::Button(ui::ButtonType::Custom);
    // Widened by 10 to the left so that it ends where the delete key begins: at 320 x 200 it spans
    // 230 to 280 and delete 280 to 320.
    send->setFrame(ui::Rect(6 * cw - 10, 4 * ch + 5, cw + 10, ch - 10));
    send->setTitle(QStringLiteral("发送"));
    send->setBackgroundColor(QColor(10, 82, 104));
    send->addAction(ui::ControlEvent::TouchUpInside, [this, send] { sendAction(send); });
    addSubview(send);

    const QFont emojiFont = ui::Font::fontWithName(QStringLiteral("AppleColorEmoji"), 29);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 8; ++c) {
            const int i = r * 8 + c;
            // Leaves only the inner loop, but later rows start at a higher index and stop at once.
            // Faces past the fortieth get no button.
            if (i >= faces_.size())
                break;
            auto* b = new ui::Button(ui::ButtonType::Custom);
            b->setBackgroundColor(ui::Colors::clear());
            b->setFrame(ui::Rect(c * cw, r * ch, cw, ch));
            b->setFont(emojiFont);
            b->setTitle(faces_[i]);
            b->setTag(i);
            b->addAction(ui::ControlEvent::TouchUpInside, [this, b] { selected(b); });
            addSubview(b);
        }
    }
}

// The tag decides the action, and the range test keeps any other tag from indexing outside the
// list. Deletion passes an empty string because no particular face is involved.
void FacialView::selected(ui::Button* button)
{
    if (!delegate_)
        return;
    if (button->tag() == kDeleteTag)
        delegate_->deleteSelected(QString());
    else if (button->tag() >= 0 && button->tag() < faces_.size())
        delegate_->selectedFacialView(faces_[button->tag()]);
}

void FacialView::sendAction(ui::Button*)
{
    if (delegate_)
        delegate_->sendFace();
}

// ---- Emoji panel --------------------------------------------------------

NQFaceView::NQFaceView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    // Inset by 5 on each side, so a panel of 320 x 200 holds a grid of 310 x 190. The frame is
    // given before loadFacialView, which divides it into cells.
    facialView_ = new FacialView(ui::Rect(5, 5, frame.width() - 10, bounds().height() - 10));
    facialView_->loadFacialView(1, ui::Size(30, 30));
    facialView_->setDelegate(this);
    addSubview(facialView_);
}

bool NQFaceView::stringIsFace(const QString& string) const { return facialView_->faces().contains(string); }

void NQFaceView::selectedFacialView(const QString& str)
{
    if (delegate_)
        delegate_->selectedFacialView(str, false);
}

// Uses the same delegate method as insertion; the true flag is what marks it as a deletion.
void NQFaceView::deleteSelected(const QString& str)
{
    if (delegate_)
        delegate_->selectedFacialView(str, true);
}

void NQFaceView::sendFace()
{
    if (delegate_)
        delegate_->sendFace();
}

// ---- More panel ---------------------------------------------------------

NQChatBarMoreView::NQChatBarMoreView(const ui::Rect& frame, int type, QWidget* parent) : ui::View(frame, parent)
{
    ensureChatResources();
    setupSubviewsForType(type);
}

void NQChatBarMoreView::setupSubviewsForType(int)
{
    setBackgroundColor(ui::Colors::clear());
    // Spacing for four buttons of 60 with five equal gaps. A width of 320 gives a gap of 16, so
    // the two buttons made below stand at 16 and 92.
    const double g = (width() - 240) / 5;
    auto make = [&](const QString& image, const QString& title, double x, std::function<void()> action) {
        auto* b = new ui::Button(ui::ButtonType::Custom);
        b->setFrame(ui::Rect(x, 0, 60, 80));
        b->setImageNamed(image);
        // Each image needs a second one with the same name plus "Selected" for the pressed state.
        b->setImageNamed(image + QStringLiteral("Selected"), ui::StateHighlighted);
        b->setTitle(title);
        b->setFont(ui::Font::systemFont(16));
        b->setTitleColor(Qt::white);
        // Measured after title and font are set, since both affect the width. Both insets depend
        // on it: a title 30 wide gives the title inset -62.
        const double titleWidth = b->titleLabel()->sizeThatFits(ui::Size(60, 80)).width();
        b->setImageEdgeInsets(ui::EdgeInsets{5, 13, 21, titleWidth});
        b->setTitleEdgeInsets(ui::EdgeInsets{g, -(32 + titleWidth), -40, 0});
        b->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
        addSubview(b);
        return b;
    };
    photoButton_ = make(QStringLiteral("chatBar_colorMore_photo"), QStringLiteral("图片"), g, [this] { photoAction(); });
    takePicButton_ = make(QStringLiteral("chatBar_colorMore_camera"), QStringLiteral("拍照"), 2 * g + 60,
                          [this] { takePicAction(); });
}

// Like the handlers below, passes the panel itself, so a delegate can tell which panel was used.
void NQChatBarMoreView::takePicAction()
{
    if (delegate_)
        delegate_->moreViewTakePicAction(*this);
}
void NQChatBarMoreView::photoAction()
{
    if (delegate_)
        delegate_->moreViewPhotoAction(*this);
}
void NQChatBarMoreView::locationAction()
{
    if (delegate_)
        delegate_->moreViewLocationAction(*this);
}
void NQChatBarMoreView::takeVideoAction()
{
    if (delegate_)
        delegate_->moreViewVideoAction(*this);
}
void NQChatBarMoreView::takeAudioCallAction()
{
    if (delegate_)
        delegate_->moreViewAudioCallAction(*this);
}

} // namespace chat
