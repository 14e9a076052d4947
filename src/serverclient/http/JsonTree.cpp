/*
 * Turns UTF-8 JSON into a tree of QVariants in two ways. The first is a strict one-pass reader
 * that works straight on the bytes and returns nothing, without a reason, for input it does not
 * take. The second goes through QJsonDocument, which is heavier but gives an error text, so a
 * caller can try the first and fall back on the second. Both keep one QString for equal keys and
 * equal short values, in a table that lasts for a single read.
 */
#include "serverclient/http/JsonTree.h"

#include "models/reply/ReplyModel.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cmath>

namespace serverclient {

namespace {

// As deep as QJsonDocument reads.
constexpr int kMaxDepth = 1024;

// Recursive descent over the bytes from p_ to end_. A false from any step ends the whole read, so
// the steps need not restore the cursor, depth_ or a half-filled value. The bytes are taken to be
// valid UTF-8, and they must outlive the reader, since texts_ keeps views into them.
class Reader {
public:
    explicit Reader(QByteArrayView text) : p_(text.data()), end_(text.data() + text.size()) {}

    std::optional<QVariant> read()
    {
        space();
        QVariant top;
        // A bare text or number at the top is refused, as readJsonDocument refuses it.
        if (p_ >= end_ || (*p_ != '{' && *p_ != '['))
            return std::nullopt;
        if (!value(top))
            return std::nullopt;
        space();
        // Anything but white space after the closing bracket makes the input invalid.
        if (p_ != end_)
            return std::nullopt;
        return top;
    }

private:
    void space()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }
    bool take(char c)
    {
        // White space is skipped even when the character does not match, and the cursor then rests
        // on the next character, so the caller can try another one: first ',', then the closing
        // bracket.
        space();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool literal(const char* word, qsizetype size)
    {
        // The length is tested first, so a cut-off "tru" at the end is not read past.
        if (end_ - p_ < size || QByteArrayView(p_, size) != QByteArrayView(word, size))
            return false;
        p_ += size;
        return true;
    }

    //! A T read by `read` into `out`.
    template <class T, class Read>
    static bool into(QVariant& out, Read read)
    {
        T v;
        if (!read(v))
            return false;
        // Moved, so a large map or list goes into the QVariant without being copied.
        out = QVariant(std::move(v));
        return true;
    }

    bool value(QVariant& out)
    {
        space();
        if (p_ >= end_)
            return false;
        switch (*p_) {
        case '{':
            return into<QVariantMap>(out, [this](QVariantMap& map) { return object(map); });
        case '[':
            return into<QVariantList>(out, [this](QVariantList& list) { return array(list); });
        case '"':
            return into<QString>(out,
                                 [this](QString& text) { return string(text, models::fill::SharedTexts::kLongest); });
        case 't':
            out = QVariant(true);
            return literal("true", 4);
        case 'f':
            out = QVariant(false);
            return literal("false", 5);
        case 'n':
            // A JSON null is a valid QVariant holding nullptr, unlike the invalid QVariant that
            // stands for no reply.
            out = QVariant::fromValue(nullptr);
            return literal("null", 4);
        default:
            return number(out);
        }
    }

    //! The entries of an object or array at its opening bracket, each read
    //! by `entry`, up to `close`.
    template <class Entry>
    bool entries(char close, Entry entry)
    {
        // Bounds the recursion, and so the stack: the 1025th nested bracket is refused.
        if (++depth_ > kMaxDepth)
            return false;
        ++p_; // the opening bracket
        // The empty container is settled here, so the loop can demand an entry after each comma:
        // [1,] fails because ']' is no value.
        if (!take(close)) {
            do {
                if (!entry())
                    return false;
            } while (take(','));
            if (!take(close))
                return false;
        }
        --depth_;
        return true;
    }

    bool object(QVariantMap& out)
    {
        return entries('}', [&] {
            space();
            QString key;
            // The negative limit shares keys of any length, as rows tend to repeat them.
            if (p_ >= end_ || *p_ != '"' || !string(key, -1) || !take(':'))
                return false;
            QVariant v;
            if (!value(v))
                return false;
            // A key given twice keeps its last value.
            out.insert(std::move(key), std::move(v));
            return true;
        });
    }

    bool array(QVariantList& out)
    {
        return entries(']', [&] {
            QVariant v;
            if (!value(v))
                return false;
            out.append(std::move(v));
            return true;
        });
    }

    //! A text at '"'; shared with an equal one read before unless its bytes
    //! are more than `longest` (keys: any length, when negative).
    bool string(QString& out, qsizetype longest)
    {
        const char* start = ++p_;
        bool escaped = false;
        while (p_ < end_ && *p_ != '"') {
            // Unsigned, since bytes from 0x80 up could otherwise be negative and be mistaken for
            // control characters.
            const auto c = uchar(*p_);
            if (c < 0x20)
                return false;
            // A byte-order mark in a text is left to the document: it drops
            // one that opens a text, yet keeps two keys apart that differ
            // only by it (the later no longer replaces the earlier).
            if (c == 0xEF && end_ - p_ >= 3 && uchar(p_[1]) == 0xBB && uchar(p_[2]) == 0xBF)
                return false;
            // Steps over the escaped character, so that \" does not end the text. Whether the
            // escape is a known one is left to unescape.
            if (c == '\\') {
                escaped = true;
                if (++p_ >= end_)
                    return false;
            }
            ++p_;
        }
        if (p_ >= end_)
            return false;
        const QByteArrayView raw(start, p_ - start);
        ++p_; // '"'
        const bool shared = longest < 0 || raw.size() <= longest;
        if (shared) {
            // Looked up by raw bytes, before any decoding. The same text written with and without
            // escapes gets two entries, which costs some sharing but gives the same value.
            const auto it = texts_.constFind(raw);
            if (it != texts_.constEnd()) {
                out = *it;
                return true;
            }
        }
        if (!escaped)
            out = QString::fromUtf8(raw);
        else if (!unescape(raw, out))
            return false;
        // Added only after decoding succeeded, so a hit needs no further check.
        if (shared)
            texts_.insert(raw, out);
        return true;
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    static bool hex4(const char*& q, const char* end, char16_t* unit)
    {
        if (end - q < 4)
            return false;
        int v = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(q[i]);
            if (d < 0)
                return false;
            v = v * 16 + d;
        }
        // The cursor moves only once all four digits have proved good.
        q += 4;
        *unit = char16_t(v);
        return true;
    }
    static bool unescape(QByteArrayView raw, QString& out)
    {
        QString text;
        // Enough for the result: no UTF-8 sequence or escape gives more UTF-16 units than it has
        // bytes.
        text.reserve(raw.size());
        const char* q = raw.data();
        const char* end = raw.data() + raw.size();
        while (q < end) {
            // Plain stretches are converted in one go. They end at a backslash or at the end of
            // the text, so no multi-byte character is split.
            const char* run = q;
            while (q < end && *q != '\\')
                ++q;
            if (q > run)
                text += QString::fromUtf8(run, q - run);
            if (q >= end)
                break;
            ++q; // '\\'
            // There is a byte to read here, because string() refuses a text that ends right after
            // a backslash.
            const char e = *q++;
            switch (e) {
            case '"':
                text += u'"';
                break;
            case '\\':
                text += u'\\';
                break;
            case '/':
                text += u'/';
                break;
            case 'b':
                text += u'\b';
                break;
            case 'f':
                text += u'\f';
                break;
            case 'n':
                text += u'\n';
                break;
            case 'r':
                text += u'\r';
                break;
            case 't':
                text += u'\t';
                break;
            case 'u': {
                char16_t unit;
                if (!hex4(q, end, &unit))
                    return false;
                if (QChar::isHighSurrogate(unit)) {
                    char16_t low;
                    // Six bytes are the backslash, the u and four digits.
                    if (end - q < 6 || q[0] != '\\' || q[1] != 'u')
                        return false;
                    q += 2;
                    if (!hex4(q, end, &low) || !QChar::isLowSurrogate(low))
                        return false;
                    text += QChar(unit);
                    text += QChar(low);
                } else if (QChar::isLowSurrogate(unit)) {
                    return false;
                } else {
                    text += QChar(unit);
                }
                break;
            }
            default:
                return false;
            }
        }
        out = std::move(text);
        return true;
    }

    //! JSON's number grammar; a whole value that fits is a 64-bit integer,
    //! any other a double (a finite one).
    bool number(QVariant& out)
    {
        const char* start = p_;
        const char* q = p_;
        if (q < end_ && *q == '-')
            ++q;
        // Any other unexpected character in place of a value ends here too, as value() sends it to
        // number().
        if (q >= end_ || *q < '0' || *q > '9')
            return false;
        // A leading zero stands alone: for 012 the number is 0, and the 1 left over fails as
        // neither a comma nor a closing bracket.
        if (*q == '0')
            ++q;
        else
            while (q < end_ && *q >= '0' && *q <= '9')
                ++q;
        bool whole = true;
        if (q < end_ && *q == '.') {
            whole = false;
            ++q;
            if (q >= end_ || *q < '0' || *q > '9')
                return false;
            while (q < end_ && *q >= '0' && *q <= '9')
                ++q;
        }
        if (q < end_ && (*q == 'e' || *q == 'E')) {
            whole = false;
            ++q;
            if (q < end_ && (*q == '+' || *q == '-'))
                ++q;
            if (q >= end_ || *q < '0' || *q > '9')
                return false;
            while (q < end_ && *q >= '0' && *q <= '9')
                ++q;
        }
        p_ = q;
        if (whole) {
            qint64 n = 0;
            const auto r = std::from_chars(start, q, n);
            // Both tests are needed: no error, and no characters left over.
            if (r.ec == std::errc() && r.ptr == q) {
                out = QVariant(qlonglong(n));
                return true;
            }
            // Only a whole number too large for 64 bits, such as 9223372036854775808, goes on to
            // be read as a double.
            if (r.ec != std::errc::result_out_of_range)
                return false;
        }
        double d = 0;
        const auto r = std::from_chars(start, q, d);
        // 1e999 does not fit a double and is refused here instead of becoming infinity.
        if (r.ec != std::errc() || r.ptr != q || !std::isfinite(d))
            return false;
        // A whole value that fits is an integer, however it was written.
        constexpr double kTwoTo63 = 9223372036854775808.0;
        // The upper bound is exclusive because 2^63 is one more than the largest qint64, while
        // -2^63 still fits. So 1.5e3 becomes the integer 1500, and 0.5 stays a double.
        if (d >= -kTwoTo63 && d < kTwoTo63 && std::trunc(d) == d)
            out = QVariant(qlonglong(d));
        else
            out = QVariant(d);
        return true;
    }

    const char* p_;
    const char* end_;
    int depth_ = 0;
    // Keyed by views into the input, so a lookup copies no bytes.
    QHash<QByteArrayView, QString> texts_;
};

//! The parsed JSON as the models read it (what QJsonDocument::toVariant
//! gives), built with one text per distinct key and per distinct short value:
//! a page of thousands of rows repeats its dozen keys and most of its values,
//! and a block for each of them is most of the tree's cost.
class TreeBuilder {
public:
    QVariant of(const QJsonDocument& doc)
    {
        // A document that is not an array is taken for an object; readJsonDocument rules out
        // anything else beforehand.
        return doc.isArray() ? QVariant(list(doc.array())) : QVariant(map(doc.object()));
    }

private:
    QVariant value(const QJsonValue& v)
    {
        switch (v.type()) {
        case QJsonValue::Object:
            return map(v.toObject());
        case QJsonValue::Array:
            return list(v.toArray());
        case QJsonValue::String:
            return shared(v.toString(), models::fill::SharedTexts::kLongest);
        // Numbers, booleans and null hold no text to share, so Qt's own conversion serves.
        default:
            return v.toVariant();
        }
    }
    QVariantMap map(const QJsonObject& object)
    {
        QVariantMap out;
        // QJsonObject goes through its keys in sorted order, so the end of the map is the right
        // insertion hint and saves a search per key.
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            out.insert(out.cend(), shared(it.key(), -1), value(it.value()));
        return out;
    }
    QVariantList list(const QJsonArray& array)
    {
        QVariantList out;
        out.reserve(array.size());
        for (const QJsonValue& v : array)
            out.append(value(v));
        return out;
    }
    //! `text`, or an equal one met before; texts longer than `longest` (when
    //! not negative) are kept as they are.
    QString shared(QString text, qsizetype longest)
    {
        // Counts UTF-16 units where Reader counts raw bytes, so the two may differ on which
        // non-ASCII texts they share, not on what those texts say.
        if (text.isEmpty() || (longest >= 0 && text.size() > longest))
            return text;
        const auto it = texts_.constFind(text);
        // The copy returned shares its data with the stored one, which is where the memory is
        // saved.
        if (it != texts_.constEnd())
            return *it;
        texts_.insert(text);
        return text;
    }
    QSet<QString> texts_;
};

} // namespace

// Expects valid UTF-8 without a byte-order mark. No result means only that this reader did not
// take the text.
std::optional<QVariant> readJsonTree(QByteArrayView utf8) { return Reader(utf8).read(); }

bool readJsonDocument(const QByteArray& utf8, QVariant* tree, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &parseError);
    // On failure the tree is left untouched and only the error is set.
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return false;
    }
    if (!doc.isObject() && !doc.isArray()) {
        *error = QStringLiteral("top level is not an object or array");
        return false;
    }
    *tree = TreeBuilder().of(doc);
    return true;
}

} // namespace serverclient
