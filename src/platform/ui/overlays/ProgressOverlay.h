#pragma once

#include "platform/ui/controls/Label.h"

#include <cstdint>

namespace ui {

enum class ProgressOverlayMode { Indeterminate, Determinate, CustomView, Text };

//! The progress overlay ("HUD"): a rounded dark box with a spinner (or a custom
//! view, or nothing), a main label and a details label, laid over a view. It
//! covers the view's bounds; with user interaction on (the default) it takes
//! every touch on that area, off lets touches through. Show and hide fade
//! (0.3 s on the platform clock); a hidden overlay stays in its view, invisible
//! and letting touches through, unless removeFromSuperViewOnHide is on, in which
//! case it leaves its view and deletes itself.
class ProgressOverlay : public View {
    Q_OBJECT
public:
    //! Covering `view` (a window or any view); not yet added.
    explicit ProgressOverlay(View* view);
    //! Makes one over `view`, adds it on top and shows it.
    static ProgressOverlay* showAddedTo(View* view, bool animated);
    //! Hides the topmost overlay in `view`; false when there is none.
    static bool hideFor(View* view, bool animated);
    static ProgressOverlay* overlayFor(View* view);

    ProgressOverlayMode mode() const { return mode_; }
    void setMode(ProgressOverlayMode mode);
    QString labelText() const { return label_->text(); }
    void setLabelText(const QString& text);
    QString detailsLabelText() const { return details_->text(); }
    void setDetailsLabelText(const QString& text);
    Label* label() const { return label_; }
    Label* detailsLabel() const { return details_; }
    void setLabelFont(const QFont& font);
    void setDetailsLabelFont(const QFont& font);
    //! The view standing in the spinner's place in custom-view mode (taken over).
    void setCustomView(View* view);
    View* customView() const { return custom_; }
    bool dimBackground() const { return dim_; }
    void setDimBackground(bool dim);
    bool removeFromSuperViewOnHide = false;
    double margin() const { return margin_; }
    void setMargin(double margin);
    double xOffset() const { return xOffset_; }
    double yOffset() const { return yOffset_; }
    void setXOffset(double offset);
    void setYOffset(double offset);
    //! Box colour (default black at 0.8).
    void setBoxColor(const QColor& color);
    Size minSize;
    bool square = false;
    double progress() const { return progress_; }
    void setProgress(double progress);
    //! Shown at least this long once shown (seconds); hides wait for it.
    double minShowTime = 0;

    void show(bool animated);
    void hide(bool animated);
    //! Hides (animated or not) after `delay` seconds; a later show() cancels it.
    void hide(bool animated, double delay);
    //! Shown and not yet hidden.
    bool isShowing() const { return showing_; }
    //! Runs after each hide has finished.
    std::function<void()> completion;
    //! The box, in the overlay's coordinates.
    Rect boxRect() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::AlertMessage; }
    QString accessibleText() const override;

protected:
    void paintContent(QPainter& painter) override;
    void layoutSubviews() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void done();
    ProgressOverlayMode mode_ = ProgressOverlayMode::Indeterminate;
    Label* label_ = nullptr;
    Label* details_ = nullptr;
    View* spinner_ = nullptr;
    QPointer<View> custom_;
    bool dim_ = false;
    double margin_ = 20;
    double xOffset_ = 0;
    double yOffset_ = 0;
    QColor boxColor_ = QColor(0, 0, 0, 204);
    double progress_ = 0;
    bool showing_ = false;
    std::uint64_t pendingHide_ = 0;
    qint64 shownAtMs_ = 0;
    int generation_ = 0;
};

} // namespace ui
