/*
 * Declares the two panels beside the chat's input bar, one for emoji and one for further actions,
 * together with the delegates they report to. A tap in the emoji grid concerns two interfaces:
 * FacialView holds a FacialViewDelegate, which NQFaceView implements, while NQFaceView holds an
 * NQFaceDelegate of its own for the input bar. The panels keep their delegates in ui::Weak members
 * and do not own them.
 */
#pragma once

#include "platform/ui/core/View.h"
#include "platform/ui/core/Weak.h"

#include <QStringList>

namespace ui {
class Button;
}

namespace chat {

// Reports a pick and a deletion through separate calls, where NQFaceDelegate has one call with a
// flag for both.
class FacialViewDelegate : public ui::WeakTarget {
public:
    virtual void selectedFacialView(const QString& str) = 0;
    virtual void deleteSelected(const QString& str) = 0;
    virtual void sendFace() = 0;
};

//! What the emoji panel tells the input bar.
class NQFaceDelegate : public ui::WeakTarget {
public:
    // Test isDelete before treating str as picked text, since both cases arrive here.
    virtual void selectedFacialView(const QString& str, bool isDelete) = 0;
    virtual void sendFace() = 0;
};

//! The grid of the 35 keyboard emoji, 8 columns by 5 rows, with the send
//! button over column 6 and the delete button in column 7 of the last row.
class FacialView : public ui::View {
    Q_OBJECT
public:
    explicit FacialView(const ui::Rect& frame, QWidget* parent = nullptr);
    // Returns the list by value, so a caller's changes to it do not reach the grid.
    QStringList faces() const { return faces_; }
    void setDelegate(FacialViewDelegate* delegate) { delegate_ = delegate; }
    void loadFacialView(int page, const ui::Size& size);
    void selected(ui::Button* button);
    void sendAction(ui::Button* button);

private:
    QStringList faces_;
    ui::Weak<FacialViewDelegate> delegate_;
};

//! The emoji panel under the input bar's row.
class NQFaceView : public ui::View, public FacialViewDelegate {
    Q_OBJECT
public:
    explicit NQFaceView(const ui::Rect& frame, QWidget* parent = nullptr);
    void setDelegate(NQFaceDelegate* delegate) { delegate_ = delegate; }
    FacialView* facialView() const { return facialView_; }
    bool stringIsFace(const QString& string) const;

    void selectedFacialView(const QString& str) override;
    void deleteSelected(const QString& str) override;
    void sendFace() override;

private:
    FacialView* facialView_ = nullptr;
    ui::Weak<NQFaceDelegate> delegate_;
};

class NQChatBarMoreView;

// Each action has an empty default body, so an implementer overrides just those it handles. The
// sending panel comes as a reference and needs no null test.
class NQChatBarMoreViewDelegate : public ui::WeakTarget {
public:
    virtual void moreViewTakePicAction(NQChatBarMoreView&) {}
    virtual void moreViewPhotoAction(NQChatBarMoreView&) {}
    virtual void moreViewLocationAction(NQChatBarMoreView&) {}
    virtual void moreViewVideoAction(NQChatBarMoreView&) {}
    virtual void moreViewAudioCallAction(NQChatBarMoreView&) {}
};

//! The more panel: photo album and camera.
class NQChatBarMoreView : public ui::View {
    Q_OBJECT
public:
    NQChatBarMoreView(const ui::Rect& frame, int type, QWidget* parent = nullptr);
    void setDelegate(NQChatBarMoreViewDelegate* delegate) { delegate_ = delegate; }
    // Callers must test the result, as no delegate need have been set.
    NQChatBarMoreViewDelegate* delegate() const { return delegate_.get(); }
    ui::Button* photoButton() const { return photoButton_; }
    ui::Button* takePicButton() const { return takePicButton_; }

    void takePicAction();
    void photoAction();
    void locationAction();
    void takeVideoAction();
    void takeAudioCallAction();

private:
    void setupSubviewsForType(int type);
    // Both buttons start as null, and the accessors above return them unchecked.
    ui::Button* photoButton_ = nullptr;
    ui::Button* takePicButton_ = nullptr;
    ui::Weak<NQChatBarMoreViewDelegate> delegate_;
};

} // namespace chat
