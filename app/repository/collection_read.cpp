/*
 * Fetches a collection of the store and splits its JSON into members or children. The byte-level
 * functions find only where members begin and end, by following quotes, escapes and brackets, and
 * leave the check of the values to a full decoder; when the text does not fit, they give nothing
 * instead of a partial result. MemberCutter does the same work on text that arrives in pieces,
 * with feed() collecting finished members and take() handing them over with the text they point
 * into. childrenOf() works on an answer that is already decoded and puts its children in the
 * store's key order.
 */
#include "repository/collection_read.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

using namespace Qt::StringLiterals;

namespace tq::collectionread {

// Accepts only the one canonical spelling of a 32-bit integer: "0" and "-12" are numbers, while
// "007", "-0" and "-" stay text keys. Each number therefore has a single key.
std::optional<qint64> integerKey(const QString& key)
{
    // The longest accepted key, "-2147483648", has 11 characters. The limit also keeps
    // toLongLong() below far from overflowing.
    if (key.isEmpty() || key.size() > 11)
        return std::nullopt;
    const qsizetype start = key.startsWith(u'-') ? 1 : 0;
    if (start == key.size() || (key.at(start) == u'0' && key.size() > start + 1) ||
        (start == 1 && key.at(1) == u'0'))
        return std::nullopt;
    // Checked by hand because toLongLong() alone would also take a plus sign or blanks around the
    // number.
    for (qsizetype i = start; i < key.size(); ++i) {
        if (key.at(i) < u'0' || key.at(i) > u'9')
            return std::nullopt;
    }
    const qint64 value = key.toLongLong();
    // "2147483648" passes the length test with its 10 characters but is one above the range, so it
    // stays a text key.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return value;
}

Error invalidAnswer(const QString& what)
{
    // The status is 200 because the request itself went through and only its body could not be
    // read.
    return {u"INVALID_ANSWER"_s, u"Réponse illisible de la base de données pour %1."_s.arg(what),
            200};
}

namespace {

// A scan over JSON text that only finds where values end; the decoder checks them.
class Scan {
public:
    explicit Scan(const QByteArray& text)
        : Scan(text.constData(), text.constData() + text.size())
    {
    }
    Scan(const char* begin, const char* end)
        : m_at(begin)
        , m_end(end)
    {
    }

    const char* at() const { return m_at; }
    bool atEnd() const { return m_at == m_end; }
    // Gives a zero byte at the end, so take() of a JSON sign fails there without reading past the
    // range.
    char next() const { return m_at < m_end ? *m_at : '\0'; }

    void skipBlanks()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool take(char c)
    {
        if (next() != c)
            return false;
        ++m_at;
        return true;
    }

    // Stands on the opening quote and ends just after the closing one; false when the text never
    // closes.
    bool skipString()
    {
        if (!take('"'))
            return false;
        while (m_at < m_end) {
            const char c = *m_at++;
            if (c == '\\') {
                if (m_at == m_end)
                    return false;
                ++m_at;
            } else if (c == '"') {
                return true;
            }
        }
        return false;
    }

    bool skipValue()
    {
        const char c = next();
        if (c == '"')
            return skipString();
        if (c == '{' || c == '[')
            return skipContainer();
        // A number or literal runs up to the next separator and is not checked: 12abc passes here.
        // An empty run, as in {"a":,}, is refused.
        const char* start = m_at;
        while (m_at < m_end && *m_at != ',' && *m_at != '}' && *m_at != ']' && *m_at != ' ' &&
               *m_at != '\n' && *m_at != '\r' && *m_at != '\t')
            ++m_at;
        return m_at != start;
    }

private:
    // Entered on an opening bracket, so the depth is 1 before any closing one is met. Both kinds
    // of bracket share one count, so a mismatched pair is left to the decoder. Strings are skipped
    // whole, since a bracket inside one must not count.
    bool skipContainer()
    {
        int depth = 0;
        while (m_at < m_end) {
            const char c = *m_at;
            if (c == '"') {
                if (!skipString())
                    return false;
                continue;
            }
            ++m_at;
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return true;
            }
        }
        return false;
    }

    const char* m_at;
    const char* m_end;
};

} // namespace

// Cuts an object into smaller objects that can each be decoded alone, in the original order and
// only between members. With a target of 10, {"a":1,"b":22,"c":3} gives {"a":1,"b":22}, as the
// first two members span 12 bytes, and then {"c":3}. A member longer than the target stays whole.
// An empty list means malformed text; an empty object gives one chunk, {}.
QList<QByteArray> objectChunks(const QByteArray& body, qsizetype target)
{
    Scan scan(body);
    scan.skipBlanks();
    if (!scan.take('{'))
        return {};
    QList<QByteArray> chunks;
    const char* chunkStart = nullptr;
    const auto close = [&](const char* end) {
        QByteArray chunk;
        chunk.reserve(end - chunkStart + 2);
        chunk.append('{').append(chunkStart, end - chunkStart).append('}');
        chunks.append(std::move(chunk));
        chunkStart = nullptr;
    };
    scan.skipBlanks();
    if (scan.take('}')) {
        scan.skipBlanks();
        return scan.atEnd() ? QList<QByteArray>{QByteArrayLiteral("{}")} : QList<QByteArray>{};
    }
    for (;;) {
        scan.skipBlanks();
        if (!chunkStart)
            chunkStart = scan.at();
        if (!scan.skipString())
            return {};
        scan.skipBlanks();
        if (!scan.take(':'))
            return {};
        scan.skipBlanks();
        if (!scan.skipValue())
            return {};
        // Taken before the blanks and the comma are passed, so neither ends up in the chunk.
        const char* memberEnd = scan.at();
        scan.skipBlanks();
        if (scan.take(',')) {
            // After a comma another key must follow: a closing brace there fails in skipString()
            // and voids the whole answer.
            if (memberEnd - chunkStart >= target)
                close(memberEnd);
            continue;
        }
        if (!scan.take('}'))
            return {};
        // The last chunk is closed whatever its size. chunkStart is set by now, as this turn of
        // the loop has read a member.
        close(memberEnd);
        break;
    }
    scan.skipBlanks();
    if (!scan.atEnd())
        return {};
    return chunks;
}

// Offsets count from the start of `text`, not from `begin`, and a key's span includes its quotes.
// In {"a": 12} read from 0, the key is 1 to 4 and the value 6 to 8. An empty object gives an empty
// list, malformed text gives none.
std::optional<QList<MemberSpan>> objectMembers(const QByteArray& text, qsizetype begin,
                                               qsizetype end)
{
    const char* base = text.constData();
    Scan scan(base + begin, base + end);
    scan.skipBlanks();
    if (!scan.take('{'))
        return std::nullopt;
    QList<MemberSpan> members;
    scan.skipBlanks();
    if (!scan.take('}')) {
        for (;;) {
            scan.skipBlanks();
            MemberSpan span;
            span.keyBegin = scan.at() - base;
            if (!scan.skipString())
                return std::nullopt;
            span.keyEnd = scan.at() - base;
            scan.skipBlanks();
            if (!scan.take(':'))
                return std::nullopt;
            scan.skipBlanks();
            span.valueBegin = scan.at() - base;
            if (!scan.skipValue())
                return std::nullopt;
            span.valueEnd = scan.at() - base;
            members.append(span);
            scan.skipBlanks();
            if (scan.take(','))
                continue;
            if (!scan.take('}'))
                return std::nullopt;
            break;
        }
    }
    scan.skipBlanks();
    if (!scan.atEnd())
        return std::nullopt;
    return members;
}

QString memberKey(const QByteArray& text, const MemberSpan& span)
{
    const QByteArrayView quoted(text.constData() + span.keyBegin, span.keyEnd - span.keyBegin);
    const QByteArrayView inner = quoted.sliced(1, quoted.size() - 2);
    if (!inner.contains('\\'))
        return QString::fromUtf8(inner);
    // A key with escapes goes through the JSON parser, wrapped in an array because a document
    // needs an array or object at its top.
    const QJsonDocument document = QJsonDocument::fromJson('[' + quoted.toByteArray() + ']');
    return document.array().first().toString();
}

namespace {

// Four hexadecimal digits at `at`, as a number; none when they are not.
std::optional<char16_t> hexUnit(const char* at)
{
    // The caller has made sure that four bytes follow. For 00E9 the sum runs 0, 0, 14, 233.
    char16_t unit = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = at[i];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        unit = char16_t(unit * 16 + digit);
    }
    return unit;
}

// The UTF-8 text of the JSON string [begin, end), its quotes included; none when it holds a
// control character, or a \u escape of one or of a surrogate.
std::optional<QByteArray> unquoted(const char* begin, const char* end)
{
    QByteArray out;
    out.reserve(end - begin - 2);
    const char* at = begin + 1;
    const char* const last = end - 1; // the closing quote
    while (at < last) {
        const char* run = at;
        // Plain bytes are copied as one run. The cast matters where char is signed: bytes of 0x80
        // and above would be negative and taken for control characters.
        while (at < last && *at != '\\' && static_cast<unsigned char>(*at) >= 0x20)
            ++at;
        out.append(run, at - run);
        if (at == last)
            break;
        // The run stopped at a control character, or at a backslash with nothing left to escape.
        if (*at != '\\' || last - at < 2)
            return std::nullopt;
        const char escaped = at[1];
        at += 2;
        if (escaped == 'u') {
            if (last - at < 4)
                return std::nullopt;
            const std::optional<char16_t> unit = hexUnit(at);
            at += 4;
            // A surrogate is only half of a character, and pairs are not joined here, so the
            // string is refused.
            if (!unit || *unit < 0x20 || QChar::isSurrogate(*unit))
                return std::nullopt;
            // One character of the first plane, written in UTF-8.
            if (*unit < 0x80) {
                out.append(char(*unit));
            } else if (*unit < 0x800) {
                // For U+00E9 this writes C3, from the top bits (3), then A9, from the low six (29
                // in hexadecimal).
                out.append(char(0xC0 | (*unit >> 6))).append(char(0x80 | (*unit & 0x3F)));
            } else {
                out.append(char(0xE0 | (*unit >> 12)))
                    .append(char(0x80 | ((*unit >> 6) & 0x3F)))
                    .append(char(0x80 | (*unit & 0x3F)));
            }
            continue;
        }
        // The other escapes, each of one character.
        static constexpr std::string_view kEscaped = "\"\\/bfnrt";
        static constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
        // The two tables run in parallel: n is at place 5 in the first, and place 5 of the second
        // holds the line feed.
        const size_t which = kEscaped.find(escaped);
        if (which == std::string_view::npos)
            return std::nullopt;
        out.append(kMeant[which]);
    }
    return out;
}

} // namespace

// Lifts an array of strings out of a record: the strings come back decoded, and the rest of the
// record with an empty array in their place. With the key l, {"a":1,"l":["x","y"]} gives x and y,
// and {"a":1,"l":[]}. Anything doubtful gives none, so the caller must have another way to read
// the record.
std::optional<TextLines> takeTextLines(const QByteArray& text, qsizetype begin, qsizetype end,
                                       QByteArrayView key)
{
    const std::optional<QList<MemberSpan>> members = objectMembers(text, begin, end);
    if (!members)
        return std::nullopt;
    const MemberSpan* found = nullptr;
    for (const MemberSpan& span : *members) {
        const QByteArrayView quoted(text.constData() + span.keyBegin, span.keyEnd - span.keyBegin);
        if (quoted.contains('\\'))
            return std::nullopt; // a key written with escapes might be the same
        // The two extra bytes are the quotes, which are part of the span.
        if (quoted.size() == key.size() + 2 && quoted.sliced(1, key.size()) == key) {
            if (found)
                return std::nullopt; // twice: the full decoder knows which stands
            found = &span;
        }
    }
    if (!found)
        return std::nullopt;
    const char* base = text.constData();
    // The full decoder checks every byte of the record; the lines' own reading would not check
    // a byte that follows a backslash there.
    if (!QByteArrayView(base + found->valueBegin, found->valueEnd - found->valueBegin)
             .isValidUtf8())
        return std::nullopt;
    Scan scan(base + found->valueBegin, base + found->valueEnd);
    if (!scan.take('['))
        return std::nullopt;
    TextLines taken;
    scan.skipBlanks();
    if (!scan.take(']')) {
        for (;;) {
            scan.skipBlanks();
            const char* from = scan.at();
            if (!scan.skipString())
                return std::nullopt;
            // Any line that unquoted() refuses voids the whole attempt; no partial list is
            // returned.
            std::optional<QByteArray> line = unquoted(from, scan.at());
            if (!line)
                return std::nullopt;
            taken.lines.append(std::move(*line));
            scan.skipBlanks();
            if (scan.take(','))
                continue;
            if (!scan.take(']'))
                return std::nullopt;
            break;
        }
    }
    if (!scan.atEnd())
        return std::nullopt;
    // The size of the record without the array, plus the two bytes of the empty one.
    taken.rest.reserve(end - begin - (found->valueEnd - found->valueBegin) + 2);
    taken.rest.append(base + begin, found->valueBegin - begin)
        .append("[]")
        .append(base + found->valueEnd, end - found->valueEnd);
    return taken;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

} // namespace

// Goes on from the byte where the last piece ended, so a piece may break off anywhere, even inside
// an escape. With {"a":1 and then 2,"b" the value of a is 12: a number ends only at what follows
// it. After one failure each later call returns false.
bool MemberCutter::feed(QByteArrayView piece)
{
    if (m_phase == Phase::Failed)
        return false;
    // Appending may move the buffer, so the state between calls is kept as offsets, and the
    // pointer is taken only afterwards.
    m_text.append(piece);
    const char* text = m_text.constData();
    const qsizetype size = m_text.size();
    qsizetype at = m_at;
    const auto fail = [this] {
        m_phase = Phase::Failed;
        m_text.clear();
        m_members.clear();
        return false;
    };
    while (at < size) {
        const char c = text[at];
        switch (m_phase) {
        case Phase::Open:
            if (!expect(c, '{', Phase::FirstKey))
                return fail();
            ++at;
            break;
        case Phase::FirstKey:
        case Phase::Key:
            if (c == '"') {
                m_span = {};
                m_span.keyBegin = at;
                m_escape = false;
                m_phase = Phase::InKey;
            } else if (c == '}' && m_phase == Phase::FirstKey) {
                m_phase = Phase::Tail;
            } else if (!isBlank(c)) {
                return fail();
            }
            ++at;
            break;
        case Phase::InKey:
            // The escape is remembered in a member instead of looking one byte ahead, as the
            // escaped byte may only come with the next piece.
            if (m_escape) {
                m_escape = false;
            } else if (c == '\\') {
                m_escape = true;
            } else if (c == '"') {
                m_span.keyEnd = at + 1;
                m_phase = Phase::Colon;
            }
            ++at;
            break;
        case Phase::Colon:
            if (!expect(c, ':', Phase::Value))
                return fail();
            ++at;
            break;
        case Phase::Value:
            if (isBlank(c)) {
                ++at;
                break;
            }
            // None of these can start a value, so the value is missing.
            if (c == ',' || c == '}' || c == ']')
                return fail();
            m_span.valueBegin = at;
            m_depth = 0;
            m_inString = false;
            m_escape = false;
            m_valueDone = false;
            m_phase = Phase::InValue;
            break; // the same byte, read as the value's first
        case Phase::InValue:
            if (m_inString) {
                // Most of a value's bytes lie in texts: straight to the next quote or escape.
                const char* from = text + at;
                const char* end = text + size;
                // With an escape pending the loop does not move, and the escaped byte is dealt
                // with alone below.
                while (from < end && *from != '"' && *from != '\\' && !m_escape)
                    ++from;
                at = from - text;
                // The piece ended inside the string; m_inString stays set and the next piece goes
                // on from here.
                if (at == size)
                    break;
                if (m_escape) {
                    m_escape = false;
                } else if (text[at] == '\\') {
                    m_escape = true;
                } else {
                    m_inString = false;
                    // At depth 0 the string was the whole value; inside an array or object the
                    // value is still open.
                    m_valueDone = m_depth == 0;
                }
                ++at;
                break;
            }
            // Outside any bracket, these end the member, and the brace is the one that closes the
            // object itself. The blanks before it are cut off: the value in "a":12 , ends right
            // after the 2.
            if ((c == ',' || c == '}') && m_depth == 0) {
                qsizetype end = at;
                while (end > m_span.valueBegin && isBlank(text[end - 1]))
                    --end;
                m_span.valueEnd = end;
                m_members.append(m_span);
                m_phase = c == ',' ? Phase::Key : Phase::Tail;
            } else if (m_valueDone) {
                // A whole value: only blanks may come before what ends the member.
                if (!isBlank(c))
                    return fail();
            } else if (m_depth == 0 && at != m_span.valueBegin &&
                       (c == '"' || c == '{' || c == '[' || c == ']')) {
                return fail(); // something glued to a number or a literal
            } else if (c == '"') {
                m_inString = true;
            } else if (c == '{' || c == '[') {
                ++m_depth;
            } else if (c == '}' || c == ']') {
                if (m_depth == 0)
                    return fail();
                // Back at depth 0 the array or object is complete, and only blanks may follow
                // until the member ends.
                m_valueDone = --m_depth == 0;
            } else if (m_depth == 0 && isBlank(c)) {
                // A blank ends a number or literal, so the 2 in 1 2 is refused on the next bytes.
                m_valueDone = true;
            }
            ++at;
            break;
        case Phase::Tail:
            // Once the object has closed, m_tail must follow byte for byte, though blanks may come
            // between its bytes.
            if (m_tailAt < m_tail.size() && c == m_tail.at(m_tailAt)) {
                ++m_tailAt;
            } else if (!isBlank(c)) {
                return fail();
            }
            if (m_tailAt == m_tail.size())
                m_phase = Phase::Done;
            ++at;
            break;
        case Phase::Done:
            if (!isBlank(c))
                return fail();
            ++at;
            break;
        case Phase::Failed:
            return false;
        }
    }
    m_at = at;
    // With no tail to wait for, a piece that ends on the closing brace already completes the
    // object; the loop alone would notice only at another byte.
    if (m_phase == Phase::Tail && m_tail.isEmpty())
        m_phase = Phase::Done;
    // A finished member not yet taken, or one being read, still points into the text, so it may be
    // let go only when there is neither.
    if (m_members.isEmpty() && m_phase != Phase::InKey && m_phase != Phase::Colon &&
        m_phase != Phase::Value && m_phase != Phase::InValue) {
        // Nothing of a member is held: the text read so far is of no use.
        m_text.clear();
        m_at = 0;
    }
    return true;
}

// A blank is accepted without changing the phase, so the wanted sign may still come later.
bool MemberCutter::expect(char c, char wanted, Phase next)
{
    if (c == wanted)
        m_phase = next;
    return c == wanted || isBlank(c);
}

// Hands over the finished members and keeps what an unfinished one needs. With {"a":1,"b":2 read
// so far, the run gets a, and "b":2 is carried over: keep is 7, so m_at goes from 12 to 5 and the
// start of the value from 11 to 4. Without finished members the run is empty and nothing changes.
MemberCutter::Run MemberCutter::take()
{
    Run run;
    if (m_members.isEmpty())
        return run;
    const bool inMember = m_phase == Phase::InKey || m_phase == Phase::Colon ||
                          m_phase == Phase::Value || m_phase == Phase::InValue;
    // What the member being read needs is carried over; the rest goes with the run.
    const qsizetype keep = inMember ? m_span.keyBegin : m_at;
    run.members = std::exchange(m_members, {});
    QByteArray rest = m_text.mid(keep);
    // The run gets the old buffer from its first byte, so the spans in it hold without being
    // shifted.
    run.text = std::exchange(m_text, std::move(rest));
    m_at -= keep;
    if (inMember) {
        m_span.keyBegin -= keep;
        // The key's end and the value's start are still 0 when they have not been reached, and
        // must not turn negative.
        m_span.keyEnd = std::max<qsizetype>(0, m_span.keyEnd - keep);
        m_span.valueBegin = std::max<qsizetype>(0, m_span.valueBegin - keep);
    }
    return run;
}

Result<QList<Child>> childrenOf(const QJsonValue& answer, const QString& what)
{
    QList<Child> children;
    // A null answer means no children, not a failure.
    if (answer.isNull())
        return children;
    // In an array the index is the key, and null places are left out: [null,"x"] gives one child
    // with the key 1.
    if (answer.isArray()) {
        const QJsonArray array = answer.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array.at(i).isNull())
                children.append({QString::number(i), array.at(i)});
        }
        return children;
    }
    if (!answer.isObject())
        return invalidAnswer(what);
    const QJsonObject object = answer.toObject();
    // The object iterates its keys as texts, which is the store's order for every key but the
    // integer ones: those go first, numerically.
    QList<QPair<qint64, Child>> numbered;
    children.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The keys 10, 9 and a come out of the object in that text order and are returned as 9,
        // 10, a.
        if (const std::optional<qint64> number = integerKey(it.key()))
            numbered.append({*number, {it.key(), it.value()}});
        else
            children.append({it.key(), it.value()});
    }
    if (numbered.isEmpty())
        return children;
    // No two entries share a number, because integerKey() accepts one spelling of each, so the
    // order is fully determined.
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Child> ordered;
    ordered.reserve(object.size());
    for (const auto& [number, child] : numbered)
        ordered.append(child);
    ordered.append(children);
    return ordered;
}

Error readFailed(const QString& what, int status)
{
    // A refusal gets its own code and a message telling the user what to do; any other status is
    // shown as a number.
    if (status == 401)
        return {u"PERMISSION_DENIED"_s,
                u"Accès refusé à %1 : reconnectez-vous ou demandez l’accès au propriétaire."_s.arg(
                    what),
                status};
    return {u"READ_FAILED"_s, u"Impossible de lire %1 (erreur %2)."_s.arg(what).arg(status),
            status};
}

// The collection and query are taken by value, as the coroutine may outlive the caller's
// arguments. `rest` and `state` are references and must last until it ends.
QCoro::Task<Result<RestReply>> fetch(RestClient& rest, const SignInState& state, QString collection,
                                     StoreAddress::Query query)
{
    // Without a valid node no address is built and no request is sent.
    if (!StoreAddress::isValidNodeId(state.activeDatabaseId()))
        co_return StoreAddress::noShop();
    // Built before the wait, so a change of node meanwhile does not alter where this read goes.
    const QUrl url = StoreAddress::collection(state.databaseBaseUrl(), state.activeDatabaseId(),
                                              collection, query);
    Result<RestReply> reply = co_await rest.get(url);
    co_return reply;
}

QCoro::Task<Result<RestReply>> fetch(RestClient& rest, const SignInState& state, QString collection)
{
    // Named, not a default argument: GCC 12 may destroy a temporary of a co_await twice.
    const StoreAddress::Query noQuery;
    Result<RestReply> reply = co_await fetch(rest, state, collection, noQuery);
    co_return reply;
}

} // namespace tq::collectionread
