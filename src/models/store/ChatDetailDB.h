/*
 * Declares two access classes of the same shape, each working on its own table. Each holds a
 * handle to the connection owned by SDBManager, taken in its constructor. Call createDataBase
 * first on a new file, since saving, finding and deleting do not make the table themselves.
 */
#pragma once
// Chat lines (IMChatDetail_2) and conversation entries (IMChatFriendList).

#include "models/store/Records.h"

#include <QList>
#include <QSqlDatabase>

class ChatDetailDB {
public:
    ChatDetailDB();
    void createDataBase();
    void saveChatDetail(const ChatDetailInfo& info, const QString& user_name);
    void deleteWithName(const QString& chat_id, const QString& user_name);
    QList<ChatDetailInfo> findWithName(const QString& chat_id, const QString& user_name);

private:
    QSqlDatabase db_;
};

class ChatListDB {
public:
    ChatListDB();
    void createDataBase();
    void saveChatDetail(const ChatDetailInfo& info, const QString& user_name);
    void deleteWithName(const QString& chat_id, const QString& user_name);
    QList<ChatDetailInfo> findWithType(const QString& type, const QString& user_name);
    //! The newest entry of the conversation; every field absent when none.
    ChatDetailInfo findWithName(const QString& chat_id, const QString& user_name);

private:
    QSqlDatabase db_;
};
