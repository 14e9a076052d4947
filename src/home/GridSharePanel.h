#pragma once

#include "platform/ui/images/Image.h"
#include "platform/ui/core/View.h"
#include "platform/ui/core/Weak.h"

#include <QList>
#include <QStringList>

namespace ui {
class Button;
class Label;
}

namespace home {

//! Told what a person tapped on the grid share sheet; both optional.
class GridSharePanelDelegate : public ui::WeakTarget {
public:
    virtual void didClickOnImageIndex(int index) {}
    virtual void didClickOnCancelButton() {}
};

//! A share sheet rising from the bottom: an optional title, share targets
//! four to a row with captions, an optional cancel button, on a translucent
//! grey panel over a lightly dimmed screen. Any button closes it.
class GridSharePanel : public ui::View {
    Q_OBJECT
public:
    GridSharePanel(const QString& title, GridSharePanelDelegate* delegate, const QString& cancelTitle,
                   const QStringList& shareTitles, const QList<ui::Image>& shareImages);

    void showInView(ui::View* unused = nullptr);
    void tappedCancel();
    void tappedBackGroundView() {}
    void didClickOnImageIndex(ui::Button* button);

    ui::View* backGroundView = nullptr;
    ui::Weak<GridSharePanelDelegate> delegate;
    double GridSharePanelHeight = 0;
    qint64 postionIndexNumber = 0;
    bool isHadTitle = false;
    bool isHadShareButton = false;
    bool isHadCancelButton = false;
    QList<ui::Button*> shareButtons;
    QList<ui::Label*> shareLabels;
    ui::Button* cancelButton = nullptr;
    ui::Label* titleLabel = nullptr;

    //! The side of a share button on a screen `width` wide.
    static double buttonSide(double width) { return (width - 100) / 4; }

private:
    void creatButtons(const QString& title, const QString& cancelTitle, const QStringList& shareTitles,
                      const QList<ui::Image>& shareImages);
    ui::Rect gridFrame(int row, int column, bool caption) const;
    double W_ = 320;
    double H_ = 568;
};

} // namespace home
