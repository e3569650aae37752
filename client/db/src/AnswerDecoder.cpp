// Decoder of the gateway's success answer, written for the one shape it has. A general JSON document
// model would build every cell twice (tree, then QVariant); list windows open thousands of rows, so the
// rows are decoded straight into the result's cells.
#include "db/Connection.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// A forward-only cursor over the answer bytes: m_p moves from the start to m_end, and any text
// that does not fit the expected shape ends the decode through fail(), so a caller gets either a
// full ExecResult or a DbError.
class Reader {
public:
    Reader(const char* p, const char* end) : m_p(p), m_end(end) {}

    // The top level is one object: "results" holds an array of result objects and "rowsAffected" a
    // number, while any other key is read and dropped. After the object only whitespace may
    // follow, so "{}x" fails.
    ExecResult answer() {
        ExecResult out;
        objectFields([&](QByteArrayView key) {
            if (key == "results") {
                arrayItems([&] { out.results.append(result()); });
            } else if (key == "rowsAffected") {
                out.rowsAffected = number(ColumnType::Int).toLongLong();
            } else {
                skipValue();
            }
        });
        ws();
        if (m_p != m_end) fail();
        return out;
    }

private:
    // Thrown without an HTTP status, so httpStatus() is 0 even though the gateway answered.
    [[noreturn]] static void fail() {
        throw DbError(DbError::Protocol, QStringLiteral("unreadable answer from the gateway"));
    }

    void ws() {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) ++m_p;
    }
    // Skips whitespace first and fails at the end of input, which keeps every reader from looking
    // past m_end.
    char peek() {
        ws();
        if (m_p >= m_end) fail();
        return *m_p;
    }
    void expect(char c) {
        if (peek() != c) fail();
        ++m_p;
    }
    // Compares raw bytes at the current position without skipping whitespace, so callers call it
    // only after peek() has already done that.
    bool literal(const char* word, size_t n) {
        if (size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0) return false;
        m_p += n;
        return true;
    }

    // onField must consume the key's value; afterwards exactly ',' or '}' must come. An empty
    // object calls onField never, and a trailing comma as in {"a":1,} fails because rawKey() then
    // finds '}' instead of '"'.
    template <class F>
    void objectFields(F&& onField) {
        expect('{');
        if (peek() == '}') {
            ++m_p;
            return;
        }
        for (;;) {
            const QByteArray key = rawKey();
            expect(':');
            onField(QByteArrayView(key));
            const char c = peek();
            ++m_p;
            if (c == '}') return;
            if (c != ',') fail();
        }
    }

    // Same rule as objectFields for arrays: onItem consumes one item, then ',' or ']' must follow,
    // and [] calls onItem never.
    template <class F>
    void arrayItems(F&& onItem) {
        expect('[');
        if (peek() == ']') {
            ++m_p;
            return;
        }
        for (;;) {
            onItem();
            const char c = peek();
            ++m_p;
            if (c == ']') return;
            if (c != ',') fail();
        }
    }

    // Keys are plain ASCII names.
    QByteArray rawKey() {
        // Any backslash in a key fails, as does a key with no closing quote.
        expect('"');
        const char* start = m_p;
        while (m_p < m_end && *m_p != '"') {
            if (*m_p == '\\') fail();
            ++m_p;
        }
        if (m_p >= m_end) fail();
        QByteArray key(start, m_p - start);
        ++m_p;
        return key;
    }

    // Copies the unescaped runs between escapes in one go: with no escape the whole span becomes
    // one fromUtf8 call. For "a\nb" the run "a" is appended, then a newline, then run restarts at
    // 'b' and the closing quote appends "b".
    QString string() {
        expect('"');
        const char* run = m_p;
        QString out;
        bool escaped = false;
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '"') {
                if (!escaped) {
                    out = QString::fromUtf8(run, m_p - run);
                } else {
                    out += QString::fromUtf8(run, m_p - run);
                }
                ++m_p;
                return out;
            }
            if (c != '\\') {
                ++m_p;
                continue;
            }
            escaped = true;
            out += QString::fromUtf8(run, m_p - run);
            // An escape needs the backslash and one more byte.
            if (m_end - m_p < 2) fail();
            const char e = m_p[1];
            m_p += 2;
            switch (e) {
            case '"':
                out += QLatin1Char('"');
                break;
            case '\\':
                out += QLatin1Char('\\');
                break;
            case '/':
                out += QLatin1Char('/');
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'u': {
                if (m_end - m_p < 4) fail();
                unsigned v = 0;
                const auto r = std::from_chars(m_p, m_p + 4, v, 16);
                if (r.ptr != m_p + 4) fail();
                out += QChar(char16_t(v));  // surrogate halves arrive as two escapes
                m_p += 4;
                break;
            }
            default:
                fail();
            }
            run = m_p;
        }
        // Input ended before a closing quote.
        fail();
    }

    // Takes the longest run of digits, signs, '.', 'e' and 'E'. Without '.', 'e' or 'E' and
    // outside a Float column it tries qint64 first; an out-of-range integer falls through to
    // double. A whole double below 9e15 outside Float columns also becomes qint64: "12.0" or "1e3"
    // in an Int column give 12 and 1000, while in a Float column "12.0" stays 12.0.
    QVariant number(ColumnType type) {
        ws();
        const char* start = m_p;
        bool integral = true;
        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '.' || c == 'e' || c == 'E')
                integral = false;
            else if (!(c == '-' || c == '+' || (c >= '0' && c <= '9')))
                break;
            ++m_p;
        }
        // No number character at this position, for example a stray letter.
        if (start == m_p) fail();
        if (integral && type != ColumnType::Float) {
            qint64 v = 0;
            const auto r = std::from_chars(start, m_p, v);
            if (r.ec == std::errc() && r.ptr == m_p) return QVariant(v);
        }
        double d = 0;
        const auto r = std::from_chars(start, m_p, d);
        if (r.ec != std::errc() || r.ptr != m_p) fail();
        if (type != ColumnType::Float && d == double(qint64(d)) && std::abs(d) < 9.0e15) return QVariant(qint64(d));
        return QVariant(d);
    }

    // true and false become qint64 1 and 0. A string is base64-decoded only in a Blob column; the
    // object form {"blob": "..."} is decoded whatever the column type, and arrays are consumed and
    // give NULL.
    QVariant cell(ColumnType type) {
        switch (peek()) {
        case 'n':
            if (!literal("null", 4)) fail();
            return QVariant();
        case 't':
            if (!literal("true", 4)) fail();
            return QVariant(qint64(1));
        case 'f':
            if (!literal("false", 5)) fail();
            return QVariant(qint64(0));
        case '"': {
            QString s = string();
            if (type == ColumnType::Blob) return QVariant(QByteArray::fromBase64(s.toLatin1()));
            return QVariant(std::move(s));
        }
        case '{': {
            QVariant blob;
            objectFields([&](QByteArrayView key) {
                if (key == "blob")
                    blob = QVariant(QByteArray::fromBase64(string().toLatin1()));
                else
                    skipValue();
            });
            return blob;
        }
        case '[':
            skipValue();
            return QVariant();
        default:
            return number(type);
        }
    }

    // Scalars go through cell() with the Null type, so a skipped value is still checked, not just
    // scanned past.
    void skipValue() {
        switch (peek()) {
        case '{':
            objectFields([&](QByteArrayView) { skipValue(); });
            return;
        case '[':
            arrayItems([&] { skipValue(); });
            return;
        case '"':
            string();
            return;
        default:
            cell(ColumnType::Null);
            return;
        }
    }

    Column column() {
        Column c;
        objectFields([&](QByteArrayView key) {
            if (key == "name")
                c.name = string();
            else if (key == "type")
                c.type = ColumnTypeFromName(string());
            else
                skipValue();
        });
        return c;
    }

    // Cell i takes column i's type, and cells beyond the columns are read with the Null type. A
    // short row is padded with NULLs: three columns and [1] give [1, null, null].
    QVariantList row(const QList<Column>& columns) {
        QVariantList cells;
        cells.reserve(columns.size());
        arrayItems([&] {
            const int i = int(cells.size());
            cells.append(cell(i < columns.size() ? columns[i].type : ColumnType::Null));
        });
        while (cells.size() < columns.size()) cells.append(QVariant());
        return cells;
    }

    ResultSet result() {
        ResultSet rs;
        const char* rowsAt = nullptr;  // rows seen before the columns: decode them once the types are known
        objectFields([&](QByteArrayView key) {
            if (key == "columns") {
                arrayItems([&] { rs.columns.append(column()); });
            } else if (key == "rows") {
                // Rows may come before columns in the object; their position is kept and the array
                // skipped. If columns never arrive, the second pass reads them with no types.
                if (rs.columns.isEmpty()) {
                    rowsAt = m_p;
                    skipValue();
                } else {
                    arrayItems([&] { rs.rows.append(row(rs.columns)); });
                }
            } else {
                skipValue();
            }
        });
        // Rewinds to the saved rows, decodes them with the now known column types, then returns
        // m_p to just past the result object so the enclosing array continues from there.
        if (rowsAt) {
            const char* resume = m_p;
            m_p = rowsAt;
            arrayItems([&] { rs.rows.append(row(rs.columns)); });
            m_p = resume;
        }
        return rs;
    }

    // Both point into the caller's body, which must stay alive while the Reader runs.
    const char* m_p;
    const char* m_end;
};

}  // namespace

// The whole body must be exactly one answer object.
ExecResult DecodeExecResult(const QByteArray& body) {
    return Reader(body.constData(), body.constData() + body.size()).answer();
}
