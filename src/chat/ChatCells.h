/*
 * Declares the table rows of the chat screen. The base message cell owns the avatar and name and
 * keeps the message, while the derived cell creates the bubble, adds the sending status and
 * computes row heights. A caller asks the static functions for identifier and height, builds or
 * reuses a cell, sets the group id and then the message.
 */
#pragma once

#include "chat/MessageModel.h"
#include "platform/ui/lists/TableView.h"

namespace ui {
class ActivityIndicator;
class Button;
class ImageView;
class Label;
}

namespace chat {

class TSChatBaseBubbleView;

//! A time separator row: the chat screen's time text, centred.
class TSChatTimeCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit TSChatTimeCell(const QString& reuseIdentifier);
};

//! A message row: avatar at the outer edge, the bubble of the message's kind
//! beside it, the sender's name above it for received group messages.
class TSChatViewBaseCell : public ui::TableViewCell {
    Q_OBJECT
public:
    TSChatViewBaseCell(const MessageModelPtr& model, const QString& reuseIdentifier);

    virtual void setMessageModel(const MessageModelPtr& model);
    MessageModelPtr messageModel() const { return messageModel_; }
    // The 8 above the avatar plus its 40; bubbles are not considered, unlike in
    // heightForRowWithObject.
    static double heightForRow(const MessageModel& model) { return 48; }

    ui::ImageView* headImageView() const { return headImageView_; }
    ui::Label* nameLabel() const { return nameLabel_; }
    TSChatBaseBubbleView* bubbleView() const { return bubbleView_; }
    void layoutSubviews() override;

protected:
    ui::ImageView* headImageView_ = nullptr;
    ui::Label* nameLabel_ = nullptr;
    // Created by the derived cell's constructor and null for kinds that have no bubble.
    TSChatBaseBubbleView* bubbleView_ = nullptr;
    MessageModelPtr messageModel_;
    bool isSenderCell_ = false;
};

class TSChatViewCell : public TSChatViewBaseCell {
    Q_OBJECT
public:
    TSChatViewCell(const MessageModelPtr& model, const QString& reuseIdentifier);

    void setMessageModel(const MessageModelPtr& model) override;
    // Only stores the id and refreshes nothing, so it has to be called before setMessageModel,
    // which looks up the member's name with it.
    void setGroupid(const QString& groupid) { groupid_ = groupid; }
    QString groupid() const { return groupid_; }
    bool canBecomeFirstResponder() const { return true; }

    static QString cellIdentifierForMessageModel(const MessageModel& model);
    static double heightForRowWithObject(const MessageModel& model);
    static double bubbleViewHeightForMessageModel(const MessageModel& model);
    static TSChatBaseBubbleView* bubbleViewForMessageModel(const MessageModel& model);

    ui::ActivityIndicator* activtiy() const { return activtiy_; }
    ui::View* activityView() const { return activityView_; }
    ui::Button* retryButton() const { return retryButton_; }
    void layoutSubviews() override;

private:
    // These three exist only in cells built for sent messages and are null otherwise.
    ui::ActivityIndicator* activtiy_ = nullptr;
    ui::View* activityView_ = nullptr;
    ui::Button* retryButton_ = nullptr;
    QString groupid_;
};

} // namespace chat
