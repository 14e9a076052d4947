/*
 * Turns the JSON replies of the post list into typed posts, and keeps long lists of them in memory
 * as compact byte records. Parsing goes through static tables that pair a reply key with a member,
 * and a whole page is read entry by entry. The row store moves each post between a full object and
 * a packed record; one field visitor drives both the writer and the reader, so the two agree on
 * order. Records lie in large shared blocks, their addresses are held in a table beside them, and
 * byte counters decide when the blocks are copied together. Packing depends on reference counts: a
 * post that somebody else holds stays a full object.
 */
#include "classcircle/BlogModels.h"

#include "models/reply/ReplyModel.h"
#include "platform/core/FreeMemory.h"

#include <QHash>

#include <algorithm>
#include <cstring>

using namespace models;

namespace classcircle {

BlogClassInfo BlogClassInfo::fromDict(const QVariant& json)
{
    using M = BlogClassInfo;
    // Built on the first call and shared by later ones, so parsing thousands of entries does not
    // rebuild the pairs.
    static const fill::Table<M> table = {
        fill::text("id", &M::classid),
        fill::text("name", &M::classname),
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::text("schoolid", &M::schoolid),
        fill::text("schoolname", &M::schoolname),
    };
    return table.build(json);
}

commentInfo commentInfo::fromDict(const QVariant& json)
{
    using M = commentInfo;
    static const fill::Table<M> table = {
        fill::text("adddate", &M::adddate),
        fill::text("addgroupmemberid", &M::addgroupmemberid),
        fill::text("addgroupmembername", &M::addgroupmembername),
        fill::address("adduheadurl", &M::adduheadurl),
        fill::text("adduname", &M::adduname),
        fill::text("adduserid", &M::adduserid),
        fill::text("contents", &M::contents),
        fill::ownText("id", &M::Id),
    };
    return table.build(json);
}

BlogPicInfo BlogPicInfo::fromDict(const QVariant& json)
{
    using M = BlogPicInfo;
    // The reply's filepath key fills picurl; the key and the member differ in name here, so a
    // rename on one side must keep the pair intact.
    static const fill::Table<M> table = {
        fill::ownText("id", &M::ID),
        fill::ownText("orgfilename", &M::orgfilename),
        fill::address("filepath", &M::picurl),
        fill::ownText("srvfilename", &M::srvfilename),
    };
    return table.build(json);
}

PraiseInfo PraiseInfo::fromDict(const QVariant& json)
{
    using M = PraiseInfo;
    static const fill::Table<M> table = {
        fill::text("blogsid", &M::blogsid),
        fill::ownText("id", &M::ID),
        fill::text("groupmemberid", &M::groupmemberid),
        fill::text("groupmembername", &M::groupmembername),
        fill::text("praisedate", &M::praisedate),
        fill::text("userid", &M::userid),
        fill::text("username", &M::username),
    };
    return table.build(json);
}

BlogInfo BlogInfo::fromDict(const QVariant& json)
{
    // Numbers (ids, counters, user ids) arrive as JSON numbers and are kept as
    // their decimal text; the text form of a number is exactly that.
    using M = BlogInfo;
    // A field needs an entry here to be filled from a reply. isSelect has none: it is state of the
    // list on this side and starts false for each parsed post.
    static const fill::Table<M> table = {
        fill::text("blogid", &M::blogid),
        fill::text("adddate", &M::adddate),
        fill::text("classid", &M::classid),
        fill::text("classname", &M::classname),
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::text("groupmembername", &M::groupmembername),
        fill::text("groupmemberid", &M::groupmemberid),
        fill::text("schoolid", &M::schoolid),
        fill::text("schoolname", &M::schoolname),
        fill::listOf("classinfo", &M::classinfoList),
        fill::text("clearcontents", &M::clearcontents),
        fill::text("commentcount", &M::commentcount),
        fill::listOf("commentlist", &M::commentlist),
        fill::text("contents", &M::contents),
        fill::text("isexistpraise", &M::isexistpraise),
        fill::text("ismanager", &M::ismanager),
        fill::text("isopr", &M::isopr),
        fill::listOf("piclist", &M::piclist),
        fill::text("praisenum", &M::praisenum),
        fill::text("prisecount", &M::prisecount),
        fill::listOf("praiselist", &M::praiselist),
        fill::address("spaceimage", &M::spaceimage),
        fill::address("uheadurl", &M::uheadurl),
        fill::text("uname", &M::uname),
        fill::text("userid", &M::userid),
        fill::text("viewcount", &M::viewcount),
        fill::text("isexistfavourate", &M::isexistfavourate),
        fill::text("favcount", &M::favcount),
    };
    return table.build(json);
}

namespace {

//! Every text of a list of classes, each ended by a separator no text holds.
QString classListKey(const QList<BlogClassInfo>& classes)
{
    QString key;
    for (const BlogClassInfo& c : classes) {
        // The separator also records whether the text was null (0x1e) or merely empty (0x1f), so
        // two lists that differ only in that get different keys and are not merged.
        for (const QString* text : {&c.classid, &c.classname, &c.gradeid, &c.gradename, &c.schoolid, &c.schoolname})
            key += (text->isNull() ? QString() : *text) + QChar(text->isNull() ? 0x1e : 0x1f);
    }
    return key;
}

} // namespace

BlogInfoList BlogInfoList::fromDict(const QVariant& json)
{
    const QVariantMap dict = fill::dictOf(json);
    // The posts of a page share their repeated names, dates, addresses
    // and classes (a page may bring thousands of posts); posts sent to the
    // same classes share one list of them.
    const fill::SharedTexts shared;
    // Lives for one page only; the lists in it are implicitly shared by Qt, so handing one to many
    // posts copies no texts until someone changes it.
    QHash<QString, QList<BlogClassInfo>> classLists;
    BlogInfoList list;
    list.code = fill::toText(fill::value(dict, QStringLiteral("code")));
    list.msg = fill::toText(fill::value(dict, QStringLiteral("msg")));
    const QVariantList entries = entriesOf(json);
    list.bloglist.reserve(entries.size());
    for (const QVariant& entry : entries) {
        BlogInfoPtr post = postOf(entry);
        // An entry that is not an object gives no post and is skipped, so the list can be shorter
        // than the reply's entries.
        if (!post)
            continue;
        if (!post->classinfoList.isEmpty()) {
            // Looking up an unseen key inserts an empty list. Since posts without classes were
            // kept out above, an empty result can only mean the first post with these classes: it
            // supplies the list, and later ones drop their own copy for it.
            QList<BlogClassInfo>& same = classLists[classListKey(post->classinfoList)];
            if (same.isEmpty())
                same = post->classinfoList;
            else
                post->classinfoList = same;
        }
        list.bloglist.append(std::move(post));
    }
    return list;
}

// --- packed rows -------------------------------------------------------------------------------

namespace {

//! Every field of a post, in the order of its packed record; `Io` writes or
//! reads them. The id comes first: rows are found by it without unpacking.
template <class Io, class Post>
void visitPost(Io& io, Post& p)
{
    // Reader and writer both run this, so reordering fields keeps them in step, but a field left
    // out is lost as soon as its post is packed. blogid has to stay first, because blogidAt and
    // indexOfId read only the first text after the flag byte.
    io.text(p.blogid);
    io.text(p.adddate);
    io.text(p.classid);
    io.text(p.classname);
    io.text(p.gradeid);
    io.text(p.gradename);
    io.text(p.groupmembername);
    io.text(p.groupmemberid);
    io.text(p.schoolid);
    io.text(p.schoolname);
    // A list is its count followed by the entries' fields inline, with no length for the whole, so
    // a reader can reach later fields only by reading through the entries.
    io.list(p.classinfoList, [&io](auto& c) {
        io.text(c.classid);
        io.text(c.classname);
        io.text(c.gradeid);
        io.text(c.gradename);
        io.text(c.schoolid);
        io.text(c.schoolname);
    });
    io.text(p.clearcontents);
    io.text(p.commentcount);
    io.list(p.commentlist, [&io](auto& c) {
        io.text(c.adddate);
        io.text(c.addgroupmemberid);
        io.text(c.addgroupmembername);
        io.address(c.adduheadurl);
        io.text(c.adduname);
        io.text(c.adduserid);
        io.text(c.contents);
        io.text(c.Id);
    });
    io.text(p.contents);
    io.text(p.isexistpraise);
    io.text(p.ismanager);
    io.text(p.isopr);
    io.list(p.piclist, [&io](auto& c) {
        io.text(c.ID);
        io.text(c.orgfilename);
        io.address(c.picurl);
        io.text(c.srvfilename);
    });
    io.text(p.praisenum);
    io.text(p.prisecount);
    io.list(p.praiselist, [&io](auto& c) {
        io.text(c.blogsid);
        io.text(c.ID);
        io.text(c.groupmemberid);
        io.text(c.groupmembername);
        io.text(c.praisedate);
        io.text(c.userid);
        io.text(c.username);
    });
    io.address(p.spaceimage);
    io.address(p.uheadurl);
    io.text(p.uname);
    io.text(p.userid);
    io.text(p.viewcount);
    io.text(p.isexistfavourate);
    io.text(p.favcount);
}

//! The record's first byte.
constexpr char kSelected = 1;

} // namespace

//! Writes a record: counts as 7-bit groups; a text as its length and form
//! (0 for a null text), then its characters, one byte each when all are
//! Latin-1, else two; an address as its place among the list's, plus one.
class PostPacker {
public:
    PostPacker(QByteArray& out, PostRows::Addresses& addresses) : out_(out), addresses_(addresses) {}

    void number(quint64 n)
    {
        // Low groups go first, and the high bit says that more follow: 300 becomes 0xAC 0x02,
        // while anything below 128 takes one byte.
        for (; n >= 0x80; n >>= 7)
            out_.append(char(0x80 | (n & 0x7f)));
        out_.append(char(n));
    }
    void text(const QString& s)
    {
        if (s.isNull())
            return number(0);
        const bool narrow = std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x100; });
        // The lowest bit of the shifted length marks two-byte characters, and the added one keeps
        // 0 free for null. So "abc" has the head 7, two wide characters have 6, and an empty text
        // that is not null has 1.
        number(((quint64(s.size()) << 1) | (narrow ? 0 : 1)) + 1);
        if (!narrow) {
            out_.append(reinterpret_cast<const char*>(s.constData()), s.size() * 2);
            return;
        }
        const qsizetype at = out_.size();
        // The buffer is grown before its pointer is taken, since growing may move it.
        out_.resize(at + s.size());
        char* to = out_.data() + at;
        for (QChar c : s)
            *to++ = char(c.unicode());
    }
    void address(const QString& s)
    {
        if (s.isNull())
            return number(0);
        auto it = addresses_.places.constFind(s);
        if (it == addresses_.places.constEnd()) {
            // A copy of its own: the post's text may lie in a block of many.
            const QString own(s.constData(), s.size());
            // The place is the list's size before the append, so the hash and the list have to
            // grow together. Places stay valid because addresses are dropped only when the whole
            // list is cleared.
            it = addresses_.places.insert(own, quint32(addresses_.list.size()));
            addresses_.list.append(own);
        }
        // Shifted by one to leave 0 for null: the third address has place 2 and is written as 3.
        number(quint64(*it) + 1);
    }
    template <class E, class Each>
    void list(const QList<E>& entries, Each each)
    {
        number(quint64(entries.size()));
        for (const E& e : entries)
            each(e);
    }

private:
    QByteArray& out_;
    PostRows::Addresses& addresses_;
};

//! Reads what `PostPacker` wrote; never past the record's end.
class PostUnpacker {
public:
    // The start is clamped to the end, so an empty record opened at offset 1 reads as finished.
    PostUnpacker(const char* data, qsizetype size, const PostRows::Addresses& addresses, qsizetype at)
        : data_(data), end_(size), at_(std::min(at, end_)), addresses_(addresses)
    {
    }

    quint64 number()
    {
        quint64 n = 0;
        // Stops at the record's end or after ten bytes, before a shift could exceed 64 bits. At
        // the end it gives 0, which the callers read as a null text, a null address or an empty
        // list.
        for (int shift = 0; at_ < end_ && shift < 64; shift += 7) {
            const uchar b = uchar(data_[at_++]);
            n |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                break;
        }
        return n;
    }
    void text(QString& s)
    {
        const quint64 head = number();
        if (head == 0) {
            s = QString();
            return;
        }
        const bool wide = (head - 1) & 1;
        const quint64 n = (head - 1) >> 1;
        const quint64 bytes = wide ? n * 2 : n;
        // A length that runs past the end moves the reader to the end, so the fields after it come
        // out null or empty too instead of being read from the wrong offset.
        if (bytes > quint64(end_ - at_)) {
            at_ = end_;
            s = QString();
            return;
        }
        // Keeps an empty text distinct from a null one, as the writer did.
        if (n == 0)
            s = QStringLiteral("");
        else if (wide) {
            s = QString(qsizetype(n), Qt::Uninitialized);
            std::memcpy(s.data(), data_ + at_, size_t(bytes));
        } else {
            s = QString::fromLatin1(data_ + at_, qsizetype(n));
        }
        at_ += qsizetype(bytes);
    }
    //! Whether the next text equals `s`, as texts compare; read past it.
    bool textIs(const QString& s)
    {
        const qsizetype start = at_;
        const quint64 head = number();
        // One-byte texts are compared where they lie, which spares indexOfId a string for each
        // packed row. Null, wide or overlong texts rewind and go through text(). Either way the
        // reader ends up after the text.
        if (head > 0 && !((head - 1) & 1)) {
            const quint64 n = (head - 1) >> 1;
            if (n <= quint64(end_ - at_)) {
                at_ += qsizetype(n);
                return QLatin1String(data_ + at_ - n, qsizetype(n)) == s;
            }
        }
        at_ = start;
        QString t;
        text(t);
        return t == s;
    }
    void address(QString& s)
    {
        const quint64 place = number();
        // A place outside the table gives a null address rather than an index out of range.
        s = place > 0 && place <= quint64(addresses_.list.size()) ? addresses_.list[qsizetype(place - 1)] : QString();
    }
    template <class E, class Each>
    void list(QList<E>& entries, Each each)
    {
        // Every entry takes a byte at least.
        const quint64 n = std::min(number(), quint64(end_ - at_));
        entries = QList<E>(qsizetype(n));
        for (E& e : entries)
            each(e);
    }

private:
    const char* data_;
    // Declared before at_, whose initialiser uses it; members are initialised in declaration
    // order.
    qsizetype end_;
    qsizetype at_;
    const PostRows::Addresses& addresses_;
};

PostRows::PostRows() = default;
PostRows::~PostRows() = default;

// Needs a row that holds a post, and leaves unpacked_ to the caller: packAway lowers it, while
// append has not counted the row yet.
void PostRows::pack(Row& row)
{
    scratch_.clear();
    scratch_.append(row.post->isSelect ? kSelected : char(0));
    PostPacker packer(scratch_, addresses_);
    visitPost(packer, std::as_const(*row.post));
    // The record is built in scratch_ first because its size is known only afterwards, and place
    // needs it to choose a block. The post is let go last, after its fields have been read.
    row.packed = place(scratch_.constData(), scratch_.size());
    row.size = quint32(scratch_.size());
    row.post.reset();
}

BlogInfoPtr PostRows::unpack(const Row& row) const
{
    auto post = std::make_shared<BlogInfo>();
    post->isSelect = row.size > 0 && (row.packed[0] & kSelected);
    // Starts at 1 to pass over the flag byte, which was read above.
    PostUnpacker unpacker(row.packed, row.size, addresses_, 1);
    visitPost(unpacker, *post);
    return post;
}

char* PostRows::place(const char* record, qsizetype size)
{
    // A block is large enough to be a mapping of its own, which goes back
    // to the system when freed; only its pages written to are resident.
    constexpr qsizetype kBlockBytes = platform::kLargeBlockBytes;
    // Records are not split across blocks. One that does not fit leaves the rest of the last block
    // unused, and one larger than the usual block gets a block of its own size.
    if (blocks_.empty() || used_ + size > blockSize_) {
        blockSize_ = std::max(kBlockBytes, size);
        // The vector may move its pointers as it grows, but the character arrays stay put, so the
        // addresses held by rows remain valid.
        blocks_.push_back(std::make_unique<char[]>(size_t(blockSize_)));
        blockBytes_ += blockSize_;
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::memcpy(at, record, size_t(size));
    used_ += size;
    liveBytes_ += size;
    return at;
}

void PostRows::release(Row& row) const
{
    // Only the count of live bytes falls; the record's space in its block comes back at the next
    // compaction or clear.
    liveBytes_ -= row.size;
    row.packed = nullptr;
    row.size = 0;
}

void PostRows::compactIfSparse()
{
    // Measured in usual blocks, 3 blocks of live records are copied only once more than 8 are
    // allocated, and none live still allows 2. The slack keeps small lists from being copied again
    // and again.
    if (blockBytes_ <= 2 * liveBytes_ + 2 * qsizetype(platform::kLargeBlockBytes))
        return;
    // The old blocks have to outlive the loop, because the rows still point into them while place
    // copies their records over; they are freed on return.
    const std::vector<std::unique_ptr<char[]>> old = std::move(blocks_);
    blocks_.clear();
    // liveBytes_ restarts at zero as well, since place adds each record's size again.
    blockSize_ = used_ = blockBytes_ = liveBytes_ = 0;
    for (Row& r : rows_) {
        if (r.packed)
            r.packed = place(r.packed, r.size);
    }
}

BlogInfoPtr PostRows::operator[](qsizetype row) const
{
    Row& r = rows_[row];
    if (!r.post) {
        // Unpacking comes before the release, which clears the pointer and size it reads from.
        // From here on the object is the only copy of the post, so changes made to it are kept.
        r.post = unpack(r);
        release(r);
        ++unpacked_;
    }
    return r.post;
}

BlogInfoPtr PostRows::peek(qsizetype row) const
{
    const Row& r = rows_.at(row);
    return r.post ? r.post : unpack(r);
}

QString PostRows::blogidAt(qsizetype row) const
{
    const Row& r = rows_.at(row);
    if (r.post)
        return r.post->blogid;
    QString id;
    PostUnpacker(r.packed, r.size, addresses_, 1).text(id);
    return id;
}

bool PostRows::isSelectAt(qsizetype row) const
{
    const Row& r = rows_.at(row);
    return r.post ? r.post->isSelect : r.size > 0 && (r.packed[0] & kSelected);
}

void PostRows::setSelectAt(qsizetype row, bool select)
{
    Row& r = rows_[row];
    // An unpacked post carries the flag itself; for a packed one the bit is changed inside its
    // record, and pack and unpack carry it between the two forms.
    if (r.post)
        r.post->isSelect = select;
    else if (r.size > 0)
        r.packed[0] = char((r.packed[0] & ~kSelected) | (select ? kSelected : 0));
}

qsizetype PostRows::indexOf(const BlogInfoPtr& post) const
{
    // Packed rows have a null post, so without this check a null argument would match the first of
    // them.
    if (!post)
        return -1;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        if (rows_.at(i).post == post)
            return i;
    }
    return -1;
}

qsizetype PostRows::indexOfId(const QString& blogid) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_.at(i);
        // Ids are compared inside the record for packed rows, and a scan leaves every row in the
        // form it had.
        if (r.post ? r.post->blogid == blogid : PostUnpacker(r.packed, r.size, addresses_, 1).textIs(blogid))
            return i;
    }
    return -1;
}

void PostRows::append(QList<BlogInfoPtr> posts)
{
    rows_.reserve(rows_.size() + posts.size());
    // Each pointer is taken out of the list, not copied; otherwise the list's own reference would
    // make the post look held and it would not be packed.
    for (BlogInfoPtr& post : posts)
        append(std::exchange(post, nullptr));
}

void PostRows::append(BlogInfoPtr post)
{
    if (!post)
        return;
    Row r;
    r.post = std::move(post);
    // A count above one means that someone besides this row holds the post, so it stays an object
    // and can still be found by identity.
    if (r.post.use_count() > 1)
        ++unpacked_;
    else
        pack(r);
    rows_.append(std::move(r));
}

void PostRows::removeAt(qsizetype row)
{
    // The row gives up either its place in the unpacked count or its live bytes, depending on its
    // form, before it disappears.
    Row& r = rows_[row];
    if (r.post)
        --unpacked_;
    else
        release(r);
    rows_.removeAt(row);
}

void PostRows::clear()
{
    rows_.clear();
    unpacked_ = 0;
    // Emptying the address table is sound only because the records that refer to its places go at
    // the same time.
    addresses_ = {};
    blocks_.clear();
    blockSize_ = used_ = blockBytes_ = liveBytes_ = 0;
}

void PostRows::keepUnpacked(const BlogInfoPtr& post)
{
    // Does nothing if no row holds this object, as with a post that peek unpacked for the moment.
    // The mark is needed because weak holders do not raise the use count, and it goes when the row
    // is removed.
    const qsizetype row = indexOf(post);
    if (row >= 0)
        rows_[row].kept = true;
}

void PostRows::packAway()
{
    // Done before packing, so that records written below are not copied a second time at once.
    compactIfSparse();
    for (Row& r : rows_) {
        // A use count of 1 is the row's own reference; packing a post held elsewhere would leave
        // that holder with an object the list no longer knows.
        if (r.post && !r.kept && r.post.use_count() == 1) {
            pack(r);
            --unpacked_;
        }
    }
}

QVariantList BlogInfoList::entriesOf(const QVariant& json)
{
    return fill::toEntries(fill::value(fill::dictOf(json), QStringLiteral("bloglist")));
}

BlogInfoPtr BlogInfoList::postOf(const QVariant& entry)
{
    if (entry.typeId() != QMetaType::QVariantMap)
        return nullptr;
    return std::make_shared<BlogInfo>(BlogInfo::fromDict(entry));
}

int intValueOf(const QString& text)
{
    // A null text, as left by a key the reply did not have, counts as 0 without being parsed.
    return text.isNull() ? 0 : fill::intValue(QVariant(text));
}

} // namespace classcircle
