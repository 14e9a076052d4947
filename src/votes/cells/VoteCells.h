#pragma once
// Rows of the vote lists (vote card, date row) and of the vote detail (option
// row with its result bar, recipient-group row).

#include "models/reply/VoteModels.h"
#include "platform/ui/lists/TableView.h"

#include <functional>

namespace ui {
class Button;
class ImageView;
class Label;
class View;
}

//! A vote of either list: title, text, state badge, school and class, or the
//! publication status with a delete button on the own votes.
class VoteCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "VoteCellInfo";
    explicit VoteCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));

    //! `isFromVoteList`: the list of votes addressed to the user (else the own votes).
    void cellViewVoteInfo(const VotesInfo& vote, bool isFromVoteList);
    void deleteVoteAction();

    VotesInfo votesInfo;
    std::function<void(const VotesInfo&)> deleteVoteCallBack;

    ui::View* mBgView = nullptr;
    ui::Label* mTitleLab = nullptr;
    ui::Label* mContentLab = nullptr;
    ui::Label* state2Lab = nullptr;
    //! The badge's picture under `state2Lab` (its name tells the state's look).
    ui::ImageView* state2Bg = nullptr;
    ui::Label* schoolLab = nullptr;
    ui::Label* classLab = nullptr;
    ui::Button* deletaVoteBtn = nullptr;
    ui::View* mLineView = nullptr;
    ui::View* mSecondLineView = nullptr;
    ui::View* thirdView = nullptr;

protected:
    void layoutSubviews() override;
};

//! The date row before each vote.
class VoteTimeCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "VoteTimeCellInfo";
    explicit VoteTimeCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    //! The first 10 characters (the date of "yyyy-MM-dd HH:mm:ss"); shorter texts whole.
    void cellVithTime(const QString& time);
    //! The text's size in `font` within 1024 x 1024, rounded up.
    static ui::Size sizeWithFontNumber(const QFont& font, const QString& text);
    ui::Label* mTimeLab = nullptr;

protected:
    void layoutSubviews() override;
};

//! An option row: letter, text, choice box and, where results show, the bar
//! of its share and the number of voters.
class VoteDataSelectCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "VoteDataSelectCell";
    explicit VoteDataSelectCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));

    //! Fills the row; an empty `usercount` becomes "0" in `option` itself.
    void cellWithInfo(VotesrptInfo& option, bool isSelected, const VotesInfo& vote, bool isCanvote);
    //! Whether a viewer sees the results of `vote`.
    static bool showsResults(const VotesInfo& vote, bool isCanvote);
    static ui::Image imageForPureColor(const QColor& color, const ui::Size& size);

    ui::Label* indexLab = nullptr;
    ui::Label* titleLab = nullptr;
    ui::Button* selectBtn = nullptr;
    ui::ImageView* progressBgView = nullptr;
    //! Width of the result bar.
    double imageViewWidth = 0;
    ui::Label* countLab = nullptr;
    //! Horizontal shift of `titleLab` (negative: over the missing box).
    double titleLabOrignX = 0;
    ui::View* progressView = nullptr;

protected:
    void layoutSubviews() override;

private:
    int boxMode_ = 0; // the pictures the box shows: 0 single choice, 1 multiple
};

//! A recipient group of the vote detail's summary, with the expand arrow.
class VoteTitleCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "VoteTitleCell";
    explicit VoteTitleCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    ui::Label* titleLab = nullptr;
    ui::ImageView* arrowImage = nullptr;

protected:
    void layoutSubviews() override;
};

namespace votes {
inline QColor rgb(int r, int g, int b, double alpha = 1)
{
    QColor c(r, g, b);
    c.setAlphaF(float(alpha));
    return c;
}
//! The card and box style of the vote screens: RGB 250,252,254, radius 5, 0.5 border RGB 209,212,214.
void handleViewLayer(ui::View* view);
//! Height of `text` in the system font of `fontSize`, wrapped at characters within `width`, rounded up.
double heightForContent(const QString& text, double width, double fontSize);
} // namespace votes
