#pragma once
// The four rows of the new-vote form: title, description with its picture
// strip, an option (also read-only on the recipients screen) and the handle
// row (choice mode, two toggles, deadline, next). They report everything
// through callbacks and never touch the vote being composed.

#include "models/reply/VoteModels.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/lists/TableView.h"

#include <functional>

namespace ui {
class Button;
class Label;
class TextField;
class TextView;
}

class VoteImageCell;

class CreateVoteTitleCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "CreateVoteTitleCell";
    explicit CreateVoteTitleCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
    ui::TextField* mTitleField = nullptr;
    std::function<void(ui::TextField*)> textFieldCallBack;

protected:
    void layoutSubviews() override;
};

class CreateVoteContentCell : public ui::TableViewCell,
                              public ui::CollectionViewDataSource,
                              public ui::CollectionViewDelegate {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "CreateVoteContentCell";
    explicit CreateVoteContentCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));

    ui::CollectionView* mCollectionView = nullptr;
    ui::TextView* mContentTextView = nullptr;
    ui::Label* mPlacholderLab = nullptr;
    ui::Button* addPhotoBtn = nullptr;
    //! The pictures shown, kept by reference (a delete here is gone from the owner's list).
    QList<VotePictureInfo>* mDataList = nullptr;

    std::function<void()> addphotoCallBack;
    std::function<void(ui::TextView*)> textViewCallBack;
    std::function<void(int index)> browserPictureCallBack;
    std::function<void(int index)> deleteOnePicCallBack;

    void cellWithData(QList<VotePictureInfo>* pictures);
    void choosePhotoAction();

    int numberOfItems(ui::CollectionView&, int) override;
    ui::CollectionViewCell* cellForItem(ui::CollectionView& view, const ui::IndexPath& ip) override;
    void didSelectItem(ui::CollectionView& view, const ui::IndexPath& ip) override;

protected:
    void layoutSubviews() override;
};

class CreateVoteOptionCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "CreateVoteOptionCell";
    explicit CreateVoteOptionCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));

    ui::Button* addOrDeleteBtn = nullptr;
    ui::Label* mContentLab = nullptr;
    ui::TextField* textField = nullptr;

    std::function<void(CreateVoteOptionCell*)> addAction;
    std::function<void(ui::TextField*)> textViewBeginEditCallBack;
    std::function<void(CreateVoteOptionCell*, ui::TextField*)> textViewEndEditCallBack;

    void cellWithinfo(const QString& text, bool isLast, int index, bool isCreateVote);
    //! The add-or-delete button.
    void addOrDeleteAction();
    //! The 40-character cut (waits while a pinyin composition lasts).
    void textDIdChange();

    static constexpr int kMaxLength = 40;

protected:
    void layoutSubviews() override;
};

class CreateVoteHandleCell : public ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr const char* kReuseIdentifier = "CreateVoteHandleCell";
    explicit CreateVoteHandleCell(const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));

    ui::Button* endTimeLab = nullptr;
    ui::Button* singerButton = nullptr;
    ui::Button* doubleButton = nullptr;
    ui::Button* hiddenNameButton = nullptr;
    ui::Button* publicButton = nullptr;
    ui::Button* nextButton = nullptr;

    std::function<void(bool single)> singerCallBack;
    std::function<void()> timeCallBack;
    std::function<void(bool on)> hiddenNameCallBack;
    std::function<void(bool on)> publishCallBack;
    std::function<void()> nextCallBack;

    void singerAction();
    void doubleAction();
    void hiddenNameAction();
    void publicAction();

protected:
    void layoutSubviews() override;
};

namespace votes {
//! The emoji keyboard (or one without a language) may not type here: says so and refuses.
bool refuseEmojiKeyboard();
} // namespace votes
