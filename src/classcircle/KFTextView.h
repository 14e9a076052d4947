#pragma once
// One comment line ("name:text") or the likers line under a post, drawn in
// fixed 18-point lines with its names coloured and tappable.

#include "classcircle/BlogModels.h"
#include "classcircle/ClassCircleData.h"
#include "platform/ui/text/TextLayout.h"
#include "platform/ui/core/View.h"

#include <functional>

namespace classcircle {

class KFTextView : public ui::View {
    Q_OBJECT
public:
    explicit KFTextView(const ui::Rect& frame, QWidget* parent = nullptr);

    QString textString;
    QList<NameRange> attributedData;
    bool isFold = false;
    bool isFavView = false;
    int rowIndex = 0;
    int commentIndex = 0;
    commentInfo mCommentInfo;
    //! (row, index): a name was tapped; in a likers line the index is the liker's.
    std::function<void(int, int)> memberNameClickCallBack;
    //! (row, comment index): the view was tapped beside the names.
    std::function<void(int, int)> commentInfoClickCallBack;

    //! Lays the text out at the view's width and answers its height (18 a
    //! line, at most 54 when folded). Run it before drawing or tapping.
    double getTextHeight();
    double getTextlineNumber() { return getTextHeight(); }
    void layoutTextView() { update(); }

    //! Height of `text` at `width` as getTextHeight measures it, without a view.
    static double measure(const QString& text, double width, bool fold);
    static QFont textFont();
    static QColor nameColor();

    //! Hit-tests a tap at `point` (the view's coordinates) as a finger tap does.
    void tapAt(const ui::Point& point);
    //! The highlight rectangles of a character range, one per line it touches.
    QList<ui::Rect> getSelectedCGRectWithClickRange(int location, int length) const;
    //! The highlight views shown now (removed 0.3 s after a name tap).
    QList<ui::View*> selectionsViews() const;
    const ui::TextLayout& textLayout() const { return layout_; }

    //! A reader hears the line as drawn (the likers' names, a comment).
    QString accessibleText() const override { return accessibleName().isEmpty() ? textString : accessibleName(); }

protected:
    void paintContent(QPainter& painter) override;

private:
    bool judgeIndexInSelectedRange(int index);
    void drawViewFromRects(const QList<ui::Rect>& rects);

    ui::TextLayout layout_;
    bool laidOut_ = false;
    QList<QPointer<ui::View>> selections_;
};

} // namespace classcircle
