#pragma once

#include "platform/ui/core/Geometry.h"

#include <QAccessible>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;

namespace ui {

class GestureRecognizer;

enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center, Top, Left };

//! Animation curves and options of View::animate.
enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };
struct AnimationOptions {
    AnimationCurve curve = AnimationCurve::EaseInOut;
    bool allowUserInteraction = false;
    bool beginFromCurrentState = false;
    //! The phone's raw option bits: 2 = allow user interaction; curve in bits 16-19.
    static AnimationOptions fromRaw(unsigned bits);
};

//! The phone's resizing flags: which of a view's margins and sizes take up a
//! change of its superview's size. Several flexible parts along one axis share
//! the change in proportion to their lengths (equally when all are 0).
enum class Autoresizing : unsigned {
    None = 0,
    FlexibleLeftMargin = 1u << 0,
    FlexibleWidth = 1u << 1,
    FlexibleRightMargin = 1u << 2,
    FlexibleTopMargin = 1u << 3,
    FlexibleHeight = 1u << 4,
    FlexibleBottomMargin = 1u << 5,
};
Q_DECLARE_FLAGS(AutoresizingMask, Autoresizing)
Q_DECLARE_OPERATORS_FOR_FLAGS(AutoresizingMask)

//! The base of every view of the kit: a QWidget whose frame is in points in its
//! superview's coordinates. Background, corner radius and border are painted by
//! the view; subclasses paint their content on top in paintContent().
//!
//! Ownership: a view is owned by its superview (Qt parent). removeFromSuperview()
//! takes it out of the tree and leaves it to the caller (who deletes it or adds it
//! again); removeFromSuperviewAndDelete() also frees it.
class View : public QWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    explicit View(const Rect& frame, QWidget* parent = nullptr);
    ~View() override;

    // Geometry -----------------------------------------------------------
    Rect frame() const { return frame_; }
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return Rect(0, 0, frame_.width(), frame_.height()); }
    Point center() const { return frame_.center(); }
    void setCenter(const Point& center);
    void setSize(const Size& size) { setFrame(Rect(frame_.topLeft(), size)); }
    void setOrigin(const Point& origin) { setFrame(Rect(origin, frame_.size())); }
    double x() const { return frame_.x(); }
    double y() const { return frame_.y(); }
    double width() const { return frame_.width(); }
    double height() const { return frame_.height(); }
    //! Converts a rectangle in this view's coordinates to `other`'s (null: the phone window).
    Rect convertRect(const Rect& rect, const QWidget* other) const;
    Point convertPoint(const Point& point, const QWidget* other) const;

    //! The size that fits the content within `size` (default: the current size).
    virtual Size sizeThatFits(const Size& size) const;
    void sizeToFit();
    //! Subclasses arrange their subviews here. Runs in a layout pass: at once
    //! when the size of a visible view changes, else on the main queue after
    //! setNeedsLayout(), or in layoutIfNeeded(). Never call it directly.
    virtual void layoutSubviews() {}
    //! Asks for a layout pass: one pass on the main queue lays out every view
    //! that asked since the last one, superviews first, each once.
    void setNeedsLayout();
    //! Runs the pending layout of this view and of its subviews now.
    void layoutIfNeeded();
    bool needsLayout() const { return needsLayout_; }

    AutoresizingMask autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(AutoresizingMask mask) { autoresizing_ = mask; }
    //! Shorthands for the FlexibleWidth / FlexibleHeight flags.
    void setAutoresizesWidth(bool on) { autoresizing_.setFlag(Autoresizing::FlexibleWidth, on); }
    void setAutoresizesHeight(bool on) { autoresizing_.setFlag(Autoresizing::FlexibleHeight, on); }
    //! Whether subviews follow this view's size changes by their masks (default on).
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }

    // Look ---------------------------------------------------------------
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor& color);
    double alpha() const { return alpha_; }
    virtual void setAlpha(double alpha);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    void setBorder(double width, const QColor& color);
    double borderWidth() const { return borderWidth_; }
    QColor borderColor() const { return borderColor_; }
    void setClipsToBounds(bool clips);
    bool clipsToBounds() const { return clips_; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    QColor tintColor() const;
    void setTintColor(const QColor& color);

    // Tree ---------------------------------------------------------------
    //! Adds on top (a scroll view adds to its content).
    virtual void addSubview(QWidget* view);
    void insertSubviewAt(QWidget* view, int index);
    void insertSubviewBelow(QWidget* view, QWidget* sibling);
    void insertSubviewAbove(QWidget* view, QWidget* sibling);
    void bringSubviewToFront(QWidget* view);
    void sendSubviewToBack(QWidget* view);
    void removeFromSuperview();
    void removeFromSuperviewAndDelete();
    //! Child views, back to front.
    QList<View*> subviews() const;
    View* superview() const;
    //! This view or the first descendant with the tag (depth first), or null.
    View* viewWithTag(int tag);
    bool isDescendantOf(const QWidget* view) const;

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isUserInteractionEnabled() const { return interaction_; }
    void setUserInteractionEnabled(bool enabled);
    //! Hidden in the phone's sense: set by setHidden()/hide(), kept while the
    //! view moves between superviews or sits outside any.
    bool isHiddenView() const { return hiddenFlag_; }
    void setVisible(bool visible) override;

    // Events -------------------------------------------------------------
    void addGestureRecognizer(GestureRecognizer* recognizer);
    QList<GestureRecognizer*> gestureRecognizers() const;
    //! Shorthand: a one-tap recognizer calling `handler`.
    GestureRecognizer* onTap(std::function<void()> handler);
    //! Makes the first responder below this view resign (hides the keyboard).
    bool endEditing(bool force = true);

    // Accessibility --------------------------------------------------------
    void setAccessibilityLabel(const QString& label) { setAccessibleName(label); }
    QString accessibilityLabel() const { return accessibleName(); }
    //! The role a screen reader announces; a tappable plain view reads as a button.
    virtual QAccessible::Role accessibleRole() const;
    //! Text a screen reader and the test driver read (labels, button titles...).
    virtual QString accessibleText() const;
    //! What pressing the view through accessibility does (default: fire its tap recognizers).
    virtual void accessibilityActivate();

    // Rendering -------------------------------------------------------------
    QImage snapshot() const;
    bool renderToPng(const QString& path) const;

    // Animation (on the platform clock) -------------------------------------
    //! Runs `animations` (which set frames and alphas of any views); the changes
    //! move from their current to their new values over `duration` seconds after
    //! `delay`; `completion` runs (finished = true) at the end.
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool)> completion = {});
    static void animate(double duration, double delay, AnimationOptions options,
                        const std::function<void()>& animations, std::function<void(bool)> completion = {});
    //! Spring animation; drawn with an ease-out curve here.
    static void animateWithSpring(double duration, double delay, double damping, double velocity,
                                  AnimationOptions options, const std::function<void()>& animations,
                                  std::function<void(bool)> completion = {});
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    //! Stops the running animations of this view at their targets.
    void removeAllAnimations();
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void childEvent(QChildEvent* event) override;
    //! Draws the view's own content (after background, before border).
    virtual void paintContent(QPainter& painter) {}
    //! Applies a frame without animation (used by the animator).
    void applyFrame(const Rect& frame);
    void applyAlpha(double alpha);

private:
    friend class Animator;
    friend class GestureRecognizer;
    friend class ViewController;
    void parentResized(const Size& oldSize, const Size& newSize);
    //! One layout of this view: the screen's will-layout hook, layoutSubviews(),
    //! the screen's did-layout hook.
    void performLayout();
    static void runLayoutPass();
    //! Lays out the views of `views` that wait for it (within `within`, when
    //! given), superviews first.
    static void layOutSuperviewsFirst(const QList<QPointer<View>>& views, const View* within);
    bool hasTapHandlers() const;

    Rect frame_;
    QColor background_ = QColor(0, 0, 0, 0);
    QColor borderColor_ = Qt::black;
    QColor tint_;
    double alpha_ = 1.0;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    bool clips_ = false;
    bool interaction_ = true;
    AutoresizingMask autoresizing_;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = false;
    Size appliedSize_;
    //! The screen whose view this is (told about each layout).
    QPointer<QObject> controller_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    bool hiddenFlag_ = false;
    bool reparenting_ = false;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QList<GestureRecognizer*> recognizers_;
};

} // namespace ui
