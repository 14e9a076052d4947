#pragma once

// The chat's received path from a peer's message document to a drawn row, as
// the client and the chat screen take it: the document read within its bounds,
// the message the client makes of it (one-to-one or in a group), the rows the
// row builder makes with their heights, and each message row's cell laid out
// and painted. The fuzz target runs it on every input; chat_tests replays the
// fuzz corpus through it.

#include "chat/ChatCells.h"
#include "chat/ChatViewController.h"
#include "platform/core/RunLoop.h"
#include "platform/services/im/MessageDocument.h"

#include <QImage>
#include <QList>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <memory>

namespace chat::fuzz {

//! The phone's width, and the tallest part of a row that is painted.
inline constexpr double kRowWidth = 320;
inline constexpr int kPaintedHeight = 2000;

//! The rows one received document makes (a time row, then the message's row),
//! by height; none when the document is refused. Each message row is laid out
//! and painted into a picture of at most kPaintedHeight.
inline QList<double> showReceived(const QByteArray& document, bool inGroup)
{
    using namespace platform::im;
    QList<double> heights;
    const auto parsed = document::read(document);
    if (!parsed)
        return heights;
    auto message = std::make_shared<Message>();
    message->messageId = QStringLiteral("1a2b3c");
    message->timestamp = 1797328800000; // 2026-12-15 10:00 UTC
    message->messageBodies = parsed->bodies;
    message->ext = parsed->ext;
    message->deliveryState = MessageDeliveryState::Delivered;
    if (inGroup) {
        message->messageType = MessageType::GroupChat;
        message->conversationChatter = message->to = QStringLiteral("group1");
        message->groupSenderName = message->from = parsed->from.isEmpty() ? QStringLiteral("peer") : parsed->from;
    } else {
        message->conversationChatter = message->from = QStringLiteral("peer");
        message->to = QStringLiteral("me");
    }
    ChatRowBuilder builder(QStringLiteral("me"));
    for (const ChatRow& row : builder.formatMessage(message)) {
        heights << row.height;
        if (row.isTime() || !std::isfinite(row.height) || row.height < 0)
            continue;
        TSChatViewCell cell(row.model, TSChatViewCell::cellIdentifierForMessageModel(*row.model));
        cell.setFrame(ui::Rect(0, 0, kRowWidth, row.height));
        cell.setMessageModel(row.model);
        cell.layoutIfNeeded();
        QImage picture(int(kRowWidth), int(std::clamp(std::ceil(row.height), 1.0, double(kPaintedHeight))),
                       QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        cell.render(&painter);
    }
    // What the model left for the UI thread (a voice message's played flag).
    platform::MainQueue::drain();
    return heights;
}

} // namespace chat::fuzz
