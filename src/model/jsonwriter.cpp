/*
 * Builds JSON text in one growing byte buffer through a raw write pointer. Each value or member
 * name first passes beforeValue(), which uses the depth and two flags to choose comma, line break
 * and indentation. The writing code then calls reserve() for enough room, because put() checks
 * nothing. Inside an object callers alternate name and value, and they close what they open. A
 * helper thread may map a large buffer's pages meanwhile; it is joined before the buffer is
 * resized, handed out or destroyed.
 */
#include "jsonwriter.h"

#include "pages.h"

#include <charconv>
#include <cmath>
#include <cstring>

JsonWriter::JsonWriter(qsizetype expectedSize, qsizetype mapPagesFrom) {
    // The full size of m_buffer is room to write in, while m_size counts the bytes really used.
    m_buffer.resize(std::max<qsizetype>(expectedSize, 64));
    m_data = m_buffer.data();
    if (expectedSize >= mapPagesFrom)
        m_populating = std::thread(populatePages, m_data, std::size_t(expectedSize));
}

JsonWriter::~JsonWriter() {
    // Destroying a std::thread that is still joinable ends the program, and the helper may still
    // be touching the buffer.
    finishPopulating();
}

void JsonWriter::finishPopulating() {
    if (m_populating.joinable())
        m_populating.join();
}

JsonWriter JsonWriter::compact(qsizetype expectedSize) {
    JsonWriter writer(expectedSize);
    writer.m_compact = true;
    // Moving a QByteArray keeps its heap block where it is, so m_data still points into the buffer
    // of the returned writer.
    return writer;
}

JsonWriter JsonWriter::continuation(qsizetype expectedSize, int depth, qsizetype mapPagesFrom) {
    JsonWriter writer(expectedSize, mapPagesFrom);
    writer.m_depth = depth;
    // With m_first false the first element brings its own separator: at depth 1 the output starts
    // with a comma, a line break and two spaces.
    writer.m_first = false;
    return writer;
}

// Copies the bytes unchanged and leaves m_first alone. The open array must already hold an
// element, since continuation output begins with a comma.
void JsonWriter::append(QByteArrayView json) {
    reserve(json.size());
    std::memcpy(m_data + m_size, json.data(), std::size_t(json.size()));
    m_size += json.size();
}

// Growing at least to double keeps the number of copies low: with 60 of 64 bytes used, asking for
// 10 more gives 128. Pointers into the buffer taken before this call may be stale after it.
void JsonWriter::reserve(qsizetype extra) {
    if (m_size + extra <= m_buffer.size())
        return;
    // The mapping thread walks the buffer that resize() may move and free.
    finishPopulating();
    m_buffer.resize(std::max(m_buffer.size() * 2, m_size + extra));
    m_data = m_buffer.data();
}

void JsonWriter::putAscii(std::string_view text) {
    reserve(qsizetype(text.size()));
    std::memcpy(m_data + m_size, text.data(), text.size());
    m_size += qsizetype(text.size());
}

void JsonWriter::newline() {
    if (m_compact)
        return;
    // One line break plus two spaces per level, so 5 bytes at depth 2.
    const qsizetype length = 1 + 2 * m_depth;
    reserve(length);
    char* out = m_data + m_size;
    *out = '\n';
    std::memset(out + 1, ' ', std::size_t(length - 1));
    m_size += length;
}

// Runs before names as well as values. In an object the separator therefore goes before the name,
// and m_afterKey makes the value that follows skip it.
void JsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // A top-level value has no siblings and starts without a line break.
    if (m_depth == 0)
        return;
    if (!m_first) {
        reserve(1);
        put(',');
    }
    m_first = false;
    newline();
}

void JsonWriter::beginObject() {
    beforeValue();
    reserve(1);
    put('{');
    ++m_depth;
    m_first = true;
}

void JsonWriter::endObject() {
    // Lowered before newline() so that the bracket lines up with the line that opened the object.
    // An empty object skips the break and becomes {}.
    --m_depth;
    if (!m_first)
        newline();
    reserve(1);
    put('}');
    // The closed object is itself an element of what encloses it, so the next sibling needs a
    // comma.
    m_first = false;
}

void JsonWriter::beginArray() {
    beforeValue();
    reserve(1);
    put('[');
    ++m_depth;
    m_first = true;
}

void JsonWriter::endArray() {
    --m_depth;
    if (!m_first)
        newline();
    reserve(1);
    put(']');
    m_first = false;
}

void JsonWriter::key(std::string_view name) {
    beforeValue();
    // Room for two quotes, the colon and the space. The name is copied without escaping, so it
    // must not contain quotes, backslashes or control characters.
    reserve(qsizetype(name.size()) + 4);
    put('"');
    std::memcpy(m_data + m_size, name.data(), name.size());
    m_size += qsizetype(name.size());
    put('"');
    put(':');
    if (!m_compact)
        put(' ');
    m_afterKey = true;
}

void JsonWriter::key(QStringView name) {
    beforeValue();
    putString(name);
    putAscii(m_compact ? ":" : ": ");
    m_afterKey = true;
}

void JsonWriter::value(QStringView text) {
    beforeValue();
    putString(text);
}

namespace {

// Writes `number` when it is a whole number of hundredths or ten-thousandths below 10^11
// (typed amounts and most sums are), as digits with the trailing zeros of the fraction
// left out. Such a text has at most 15 significant digits, so it is the shortest one that
// reads back to the same double. Returns nullptr when the number has another form.
char* writeShortDecimal(char* out, double number) {
    // Tries hundredths first: 12.5 gives 1250 units and passes. 0.125 gives 13 units, which is
    // 0.13, so it goes on to 1250 ten-thousandths.
    for (const long long scale : {100LL, 10000LL}) {
        const double scaled = number * double(scale);
        // Keeps llround() in range and the units exact as a double. A larger scale could not pass
        // either, so the search ends here.
        if (!(std::abs(scaled) < 1e15))
            return nullptr;
        const long long units = std::llround(scaled);
        // Nothing is written before this test passes, so a failed attempt leaves the output
        // untouched.
        if (double(units) / double(scale) != number)
            continue;
        unsigned long long magnitude = units < 0 ? 0ULL - static_cast<unsigned long long>(units)
                                                 : static_cast<unsigned long long>(units);
        if (units < 0)
            *out++ = '-';
        out = std::to_chars(out, out + 24, magnitude / static_cast<unsigned long long>(scale)).ptr;
        unsigned long long fraction = magnitude % static_cast<unsigned long long>(scale);
        if (fraction != 0) {
            int digits = scale == 100 ? 2 : 4;
            // Dropping zeros shortens the digit count too: 50 hundredths become 5 with one digit.
            while (fraction % 10 == 0) {
                fraction /= 10;
                --digits;
            }
            *out++ = '.';
            // Filled from the right so that leading zeros stay: 5 hundredths with two digits give
            // "05", hence 0.05.
            for (int i = digits - 1; i >= 0; --i) {
                out[i] = char('0' + fraction % 10);
                fraction /= 10;
            }
            out += digits;
        }
        return out;
    }
    return nullptr;
}

} // namespace

void JsonWriter::value(double number) {
    beforeValue();
    if (!std::isfinite(number)) {
        // Not representable in JSON; validated data never holds such a value.
        putAscii("null");
        return;
    }
    if (number == 0 && std::signbit(number)) {
        putAscii("-0.0"); // "-0" would read back as the integer 0
        return;
    }
    // Covers both ways of writing below; the shortest form of a double takes at most 24
    // characters.
    reserve(40);
    char* out = m_data + m_size;
    if (char* end = writeShortDecimal(out, number))
        out = end;
    else
        out = std::to_chars(out, out + 40, number).ptr;
    m_size = out - m_data;
}

void JsonWriter::value(qint64 number) {
    beforeValue();
    // The longest value, the smallest qint64, takes 20 characters with its sign.
    reserve(24);
    m_size =
        std::to_chars(m_data + m_size, m_data + m_size + 24, static_cast<long long>(number)).ptr -
        m_data;
}

void JsonWriter::value(bool flag) {
    beforeValue();
    putAscii(flag ? "true" : "false");
}

void JsonWriter::null() {
    beforeValue();
    putAscii("null");
}

// Places the text as it is, neither checked nor indented again.
void JsonWriter::rawValue(QByteArrayView json) {
    beforeValue();
    append(json);
}

// Writes the text as a quoted, escaped UTF-8 string. Room is reserved once for the worst case, so
// the loop needs no checks, and m_size is updated only at the end.
void JsonWriter::putString(QStringView text) {
    // Worst case: every UTF-16 unit becomes a six-byte escape, plus the quotes.
    reserve(text.size() * 6 + 2);
    static constexpr char hex[] = "0123456789abcdef";
    // A local output pointer: stores through char* may alias the writer's members, which
    // would otherwise be reloaded after every byte.
    char* out = m_data + m_size;
    *out++ = '"';
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            *out++ = char(c);
            continue;
        }
        if (c < 0x80) {
            *out++ = '\\';
            switch (c) {
            case '"':
            case '\\':
                *out++ = char(c);
                break;
            case '\n':
                *out++ = 'n';
                break;
            case '\r':
                *out++ = 'r';
                break;
            case '\t':
                *out++ = 't';
                break;
            case '\b':
                *out++ = 'b';
                break;
            case '\f':
                *out++ = 'f';
                break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[c >> 4];
                *out++ = hex[c & 0xF];
            }
            continue;
        }
        // Joins a surrogate pair into one code point: D83D and DE00 give 0x1F600. The test of p
        // against end comes before the read, so a high surrogate at the end counts as lone.
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        // Two, three or four bytes by size of the code point: 0xE4 becomes C3 A4, and 0x20AC
        // becomes E2 82 AC.
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    *out++ = '"';
    m_size = out - m_data;
}

// Hands the buffer over without copying. Depth and flags stay as they are, so a new document can
// follow only once all objects and arrays are closed.
QByteArray JsonWriter::take() {
    finishPopulating();
    m_buffer.truncate(m_size);
    QByteArray result = std::move(m_buffer);
    m_buffer = QByteArray();
    m_data = nullptr;
    m_size = 0;
    return result;
}
