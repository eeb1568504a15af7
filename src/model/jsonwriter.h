#pragma once

#include "pages.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string_view>
#include <thread>

// Writes JSON pretty printed with two-space indentation, or compact without any white space.
// Callers write object members in the order they want them (sorted, for the diary format).
// Numbers are written in the shortest form that reads back to the same double.
class JsonWriter {
public:
    // When `expectedSize` is `mapPagesFrom` bytes or more, the buffer's pages are mapped on a
    // second thread ahead of the writing.
    explicit JsonWriter(qsizetype expectedSize = 4096, qsizetype mapPagesFrom = populateFrom);
    ~JsonWriter();
    JsonWriter(JsonWriter&&) = default;
    JsonWriter& operator=(JsonWriter&&) = delete;
    // A writer without line breaks, indentation or a space after member names.
    static JsonWriter compact(qsizetype expectedSize = 4096);
    // A writer that continues an array open at `depth` after elements written elsewhere; its
    // output is joined to the other writer's with append().
    static JsonWriter continuation(qsizetype expectedSize, int depth,
                                   qsizetype mapPagesFrom = populateFrom);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next object member; ASCII names only.
    void key(std::string_view name);
    // The name of the next object member, any text.
    void key(QStringView name);

    void value(QStringView text);
    void value(double number);
    void value(qint64 number);
    void value(bool flag);
    void null();

    // A member with its value; ASCII names only.
    void member(std::string_view name, QStringView text) {
        key(name);
        value(text);
    }
    void member(std::string_view name, double number) {
        key(name);
        value(number);
    }
    void member(std::string_view name, qint64 number) {
        key(name);
        value(number);
    }
    void member(std::string_view name, bool flag) {
        key(name);
        value(flag);
    }
    // A complete JSON value written elsewhere, as the next value.
    void rawValue(QByteArrayView json);
    // What goes before the next value (a comma, a line break and indentation), for a value
    // whose text the caller puts after this writer's output itself.
    void valuePlace() { beforeValue(); }

    // Adds the output of a continuation writer.
    void append(QByteArrayView json);

    // How many bytes are written so far.
    qsizetype size() const { return m_size; }

    // The bytes written so far; the writer is empty afterwards.
    QByteArray take();

private:
    void beforeValue();
    void newline();
    void reserve(qsizetype extra);
    // Waits for m_populating, which must end before the buffer moves or is handed out.
    void finishPopulating();
    void put(char c) { m_data[m_size++] = c; }
    void putAscii(std::string_view text);
    void putString(QStringView text);

    QByteArray m_buffer;
    char* m_data = nullptr;
    qsizetype m_size = 0;
    int m_depth = 0;
    bool m_first = true;     // nothing written yet in the current object or array
    bool m_afterKey = false; // a member name was just written
    bool m_compact = false;
    std::thread m_populating; // maps a large buffer's pages ahead of the writing
};
