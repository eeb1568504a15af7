#include "jsonwriter.h"

#include <charconv>
#include <cmath>
#include <cstring>

JsonWriter::JsonWriter(qsizetype expectedSize) {
    m_buffer.resize(std::max<qsizetype>(expectedSize, 64));
    m_data = m_buffer.data();
}

void JsonWriter::reserve(qsizetype extra) {
    if (m_size + extra <= m_buffer.size())
        return;
    m_buffer.resize(std::max(m_buffer.size() * 2, m_size + extra));
    m_data = m_buffer.data();
}

void JsonWriter::putAscii(std::string_view text) {
    reserve(qsizetype(text.size()));
    std::memcpy(m_data + m_size, text.data(), text.size());
    m_size += qsizetype(text.size());
}

void JsonWriter::newline() {
    reserve(1 + 2 * m_depth);
    put('\n');
    std::memset(m_data + m_size, ' ', std::size_t(2 * m_depth));
    m_size += 2 * m_depth;
}

void JsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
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
    --m_depth;
    if (!m_first)
        newline();
    reserve(1);
    put('}');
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
    reserve(qsizetype(name.size()) + 4);
    put('"');
    std::memcpy(m_data + m_size, name.data(), name.size());
    m_size += qsizetype(name.size());
    put('"');
    put(':');
    put(' ');
    m_afterKey = true;
}

void JsonWriter::key(QStringView name) {
    beforeValue();
    putString(name);
    putAscii(": ");
    m_afterKey = true;
}

void JsonWriter::value(QStringView text) {
    beforeValue();
    putString(text);
}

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
    reserve(32);
    // Whole numbers of moderate size are written as plain integers ("250", not "250.0" or
    // "2.5e+02"); everything else in the shortest exact form.
    std::to_chars_result result;
    if (number == std::trunc(number) && std::abs(number) < 1e15)
        result =
            std::to_chars(m_data + m_size, m_data + m_size + 32, static_cast<long long>(number));
    else
        result = std::to_chars(m_data + m_size, m_data + m_size + 32, number);
    m_size = result.ptr - m_data;
}

void JsonWriter::value(qint64 number) {
    beforeValue();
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

void JsonWriter::putString(QStringView text) {
    // Worst case: every UTF-16 unit becomes a six-byte escape, plus the quotes.
    reserve(text.size() * 6 + 2);
    static constexpr char hex[] = "0123456789abcdef";
    put('"');
    const char16_t* p = text.utf16();
    const char16_t* end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            switch (c) {
            case '"':
                put('\\');
                put('"');
                break;
            case '\\':
                put('\\');
                put('\\');
                break;
            case '\n':
                put('\\');
                put('n');
                break;
            case '\r':
                put('\\');
                put('r');
                break;
            case '\t':
                put('\\');
                put('t');
                break;
            case '\b':
                put('\\');
                put('b');
                break;
            case '\f':
                put('\\');
                put('f');
                break;
            default:
                if (c < 0x20) {
                    putAscii("\\u00");
                    put(hex[c >> 4]);
                    put(hex[c & 0xF]);
                } else {
                    put(char(c));
                }
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x800) {
            put(char(0xC0 | (c >> 6)));
            put(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            put(char(0xE0 | (c >> 12)));
            put(char(0x80 | ((c >> 6) & 0x3F)));
            put(char(0x80 | (c & 0x3F)));
        } else {
            put(char(0xF0 | (c >> 18)));
            put(char(0x80 | ((c >> 12) & 0x3F)));
            put(char(0x80 | ((c >> 6) & 0x3F)));
            put(char(0x80 | (c & 0x3F)));
        }
    }
    put('"');
}

QByteArray JsonWriter::take() {
    m_buffer.truncate(m_size);
    QByteArray result = std::move(m_buffer);
    m_buffer = QByteArray();
    m_data = nullptr;
    m_size = 0;
    return result;
}
