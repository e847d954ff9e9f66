/*
 * Reads one member out of a zip file held whole in memory, and turns the first worksheet of a
 * workbook into text by cell reference. readZipMember finds the end-of-central-directory record
 * and walks the central directory entries. On a matching name it reads the local header to find
 * where the data starts, and returns it as stored or inflated through zlib. sheetCells hands that
 * member to an XML reader.
 */
#include "support/zipread.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zlib.h>

namespace {

// Little-endian: the highest byte is shifted in first, so bytes 34 12 with bytes = 2 give 0x1234.
quint32 le(const QByteArray& b, qsizetype at, int bytes) {
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

QByteArray inflateRaw(const QByteArray& in, qsizetype outSize) {
    QByteArray out(outSize, '\0');
    z_stream z{};
    // Negative window bits select raw deflate with no zlib header, which is how zip stores data.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    // One call with Z_FINISH into a buffer sized from the header's uncompressed size. Any result
    // other than Z_STREAM_END, including output that would not fit, gives an empty array.
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

QByteArray readZipMember(const QString& zipFile, const QString& member) {
    QFile f(zipFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray zip = f.readAll();
    // End of central directory: the last "PK\5\6".
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return {};
    // Entry count at offset 10 and the central directory's start at offset 16 of that record.
    const int entries = int(le(zip, eocd + 10, 2));
    qsizetype at = le(zip, eocd + 16, 4);
    const QByteArray wanted = member.toUtf8();
    // Each central entry has 46 fixed bytes, followed by its name, extra field and comment.
    for (int i = 0; i < entries && at + 46 <= zip.size(); ++i) {
        const int method = int(le(zip, at + 10, 2));
        const quint32 packed = le(zip, at + 20, 4), size = le(zip, at + 24, 4);
        const int nameLen = int(le(zip, at + 28, 2)), extraLen = int(le(zip, at + 30, 2)),
                  commentLen = int(le(zip, at + 32, 2));
        const qsizetype local = le(zip, at + 42, 4);
        if (zip.mid(at + 46, nameLen) == wanted) {
            // The local header has 30 fixed bytes. Its own name and extra lengths, at 26 and 28,
            // may differ from the central entry's, so they are read here.
            const qsizetype data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
            const QByteArray raw = zip.mid(data, packed);
            return method == 0 ? raw : inflateRaw(raw, size);
        }
        at += 46 + nameLen + extraLen + commentLen;
    }
    return {};
}

QMap<QString, QString> sheetCells(const QString& file) {
    QMap<QString, QString> cells;
    QXmlStreamReader x(readZipMember(file, "xl/worksheets/sheet1.xml"));
    QString ref;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        // Remembers the reference of the current cell. The next v or t text is stored under it as
        // written, so a shared-string cell gives its index.
        if (x.name() == u"c")
            ref = x.attributes().value("r").toString();
        else if (x.name() == u"v" || x.name() == u"t")
            cells[ref] = x.readElementText();
    }
    return cells;
}
