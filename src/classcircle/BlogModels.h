#pragma once
// The class circle's posts as the post list operations return them.

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace classcircle {

class BlogClassInfo {
public:
    QString classid;
    QString classname;
    QString gradeid;
    QString gradename;
    QString schoolid;
    QString schoolname;

    static BlogClassInfo fromDict(const QVariant& json);
};

class commentInfo {
public:
    QString adddate;
    QString addgroupmemberid;
    QString addgroupmembername;
    QString adduheadurl;
    QString adduname;
    QString adduserid;
    QString contents;
    QString Id;

    static commentInfo fromDict(const QVariant& json);
};

class BlogPicInfo {
public:
    QString ID;
    QString orgfilename;
    QString picurl;
    QString srvfilename;

    static BlogPicInfo fromDict(const QVariant& json);
};

class PraiseInfo {
public:
    QString blogsid;
    QString ID;
    QString groupmemberid;
    QString groupmembername;
    QString praisedate;
    QString userid;
    QString username;

    static PraiseInfo fromDict(const QVariant& json);
};

//! One post. Lists hold posts by shared pointer: the screens change a post in
//! place and find it again by identity when a reply comes back.
class BlogInfo {
public:
    QString blogid;
    QString adddate;
    QString classid;
    QString classname;
    QString gradeid;
    QString gradename;
    QString groupmembername;
    QString groupmemberid;
    QString schoolid;
    QString schoolname;
    QList<BlogClassInfo> classinfoList;
    QString clearcontents;
    QString commentcount;
    QList<commentInfo> commentlist;
    QString contents;
    QString isexistpraise;
    QString ismanager;
    QString isopr;
    QList<BlogPicInfo> piclist;
    QString praisenum;
    QString prisecount;
    QList<PraiseInfo> praiselist;
    QString spaceimage;
    QString uheadurl;
    QString uname;
    QString userid;
    QString viewcount;
    QString isexistfavourate;
    QString favcount;
    bool isSelect = false;

    static BlogInfo fromDict(const QVariant& json);
};

using BlogInfoPtr = std::shared_ptr<BlogInfo>;

class BlogInfoList {
public:
    QString code;
    QString msg;
    QList<BlogInfoPtr> bloglist;

    static BlogInfoList fromDict(const QVariant& json);
    //! The entries of a reply's post list, and the post of one entry (none
    //! for an entry that is not an object): a list builds its posts one at
    //! a time and keeps them its own way.
    static QVariantList entriesOf(const QVariant& json);
    static BlogInfoPtr postOf(const QVariant& entry);
};

//! The posts of a list, in order. A row away from the screen keeps its post
//! as one packed record (every field, in a single block) and unpacks it into
//! a full `BlogInfo` when a row is drawn or acted on; a feed of thousands of
//! posts would otherwise keep dozens of text slots and several lists each.
//! An unpacked post stays the same object while anyone holds it, so the
//! screens keep finding it by identity; `packAway` packs again the rows
//! nobody holds.
class PostRows {
public:
    PostRows();
    ~PostRows();
    PostRows(const PostRows&) = delete;
    PostRows& operator=(const PostRows&) = delete;

    qsizetype size() const { return rows_.size(); }
    bool isEmpty() const { return rows_.isEmpty(); }
    //! The post of a row, unpacked if it was packed (it stays unpacked until
    //! a `packAway` finds nobody else holding it).
    BlogInfoPtr operator[](qsizetype row) const;
    BlogInfoPtr last() const { return (*this)[size() - 1]; }
    //! The post of a row for a moment: a packed row stays packed, so a
    //! change to the post answered for it is not kept.
    BlogInfoPtr peek(qsizetype row) const;
    QString blogidAt(qsizetype row) const;
    bool isSelectAt(qsizetype row) const;
    void setSelectAt(qsizetype row, bool select);
    //! The row of this very post, or -1.
    qsizetype indexOf(const BlogInfoPtr& post) const;
    //! The first row whose post has this id, or -1; nothing is unpacked.
    qsizetype indexOfId(const QString& blogid) const;

    //! Appends the posts; those nobody else holds are packed at once.
    void append(QList<BlogInfoPtr> posts);
    void append(BlogInfoPtr post);
    void reserve(qsizetype rows) { rows_.reserve(rows); }
    void removeAt(qsizetype row);
    void clear();

    //! Keeps a post unpacked for the life of the list: a person acted on it,
    //! and the replies and the comment bar hold it weakly.
    void keepUnpacked(const BlogInfoPtr& post);
    //! Rows unpacked now.
    qsizetype unpackedCount() const { return unpacked_; }
    //! Packs every unpacked row whose post nobody else holds (the cells on
    //! screen hold theirs) and that was not kept unpacked.
    void packAway();

private:
    struct Row {
        BlogInfoPtr post; //!< set while unpacked
        char* packed = nullptr; //!< set while packed: the record, in a block of the list's
        quint32 size = 0;
        bool kept = false;
    };
    //! Web addresses repeat across posts (avatars, covers, pictures): a
    //! packed record names them by their place here.
    struct Addresses {
        QList<QString> list;
        QHash<QString, quint32> places;
    };
    friend class PostPacker;
    friend class PostUnpacker;

    void pack(Row& row);
    BlogInfoPtr unpack(const Row& row) const;
    //! The record copied to the end of the last block (a new block when it
    //! does not fit).
    char* place(const char* record, qsizetype size);
    void release(Row& row) const;
    //! Copies the records into new blocks once most of the blocks' bytes
    //! are records that were unpacked or removed since.
    void compactIfSparse();

    mutable QList<Row> rows_;
    mutable qsizetype unpacked_ = 0;
    Addresses addresses_;
    QByteArray scratch_;
    //! The records lie one after another in large blocks: they take no
    //! block each, and they do not lie among the blocks that building the
    //! posts took and let go, which can then go back to the system.
    std::vector<std::unique_ptr<char[]>> blocks_;
    qsizetype blockSize_ = 0;
    qsizetype used_ = 0; //!< of the last block
    qsizetype blockBytes_ = 0; //!< of every block
    mutable qsizetype liveBytes_ = 0; //!< of the records rows hold
};

//! The integer value of a flag or counter as the screens read it: the text
//! "1", the number 1 and true are 1; anything unreadable is 0.
int intValueOf(const QString& text);

} // namespace classcircle
