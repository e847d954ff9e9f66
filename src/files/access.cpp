#include "files/access.h"

#include "db/errors.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <cmath>
#include <cstring>
#include <map>

// glib first: mdbtools.h includes it inside its extern "C" block.
#include <glib.h>
#include <mdbtools.h>

namespace files::access {

namespace {

// Flags in the high bits of a row's offset on a data page: a row that grew too
// large for its page on an update moved elsewhere (flagged "moved here") and
// left a pointer to it in its place (flagged "moved away"); a deleted row has both.
constexpr int kOffsetMask = 0x1fff;
constexpr int kMovedHere = 0x8000;
constexpr int kMovedAway = 0x4000;
constexpr int kDeleted = kMovedHere | kMovedAway;
// Where a Jet 4 table definition keeps the last number its autonumber gave.
constexpr int kLastAutoNumber = 20;

struct CloseHandle {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct FreeTable {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

QString typeName(int type) {
    switch (type) {
    case MDB_BOOL: return QStringLiteral("是/否");
    case MDB_BYTE: return QStringLiteral("数字(字节)");
    case MDB_INT: return QStringLiteral("数字(整型)");
    case MDB_LONGINT: return QStringLiteral("数字(长整型)");
    case MDB_MONEY: return QStringLiteral("货币");
    case MDB_FLOAT: return QStringLiteral("数字(单精度)");
    case MDB_DOUBLE: return QStringLiteral("数字(双精度)");
    case MDB_DATETIME: return QStringLiteral("日期/时间");
    case MDB_BINARY: return QStringLiteral("二进制");
    case MDB_TEXT: return QStringLiteral("文本");
    case MDB_OLE: return QStringLiteral("OLE 对象");
    case MDB_MEMO: return QStringLiteral("备注");
    case MDB_REPID: return QStringLiteral("同步复制 ID");
    case MDB_NUMERIC: return QStringLiteral("数字(小数)");
    default: return QStringLiteral("类型 %1").arg(type);
    }
}

Type typeOf(int type) {
    switch (type) {
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: return Type::Integer;
    case MDB_TEXT: return Type::Text;
    case MDB_DATETIME: return Type::Date;
    default: return Type::Other;
    }
}

qint64 littleEndian(const unsigned char* p, int size) {
    quint64 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return static_cast<qint64>(v);
}

class AccessFile : public Source {
public:
    explicit AccessFile(const QString& path) : path_(path) {
        const QString shown = QFileInfo(path).fileName();
        if (!QFile::exists(path))
            throw db::Error(QStringLiteral("文件 %1 不存在").arg(path));
        if (!isAccessFile(path))
            throw db::Error(QStringLiteral("%1 不是 Access 数据库文件").arg(path));
        mdb_.reset(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
        if (!mdb_)
            throw db::Error(QStringLiteral("无法读取 Access 数据库文件 %1").arg(path));
        if (mdb_->f->jet_version == MDB_VER_JET3)
            throw db::Error(QStringLiteral("%1 是 Access 97 格式的文件，只能转换 Access 2000 及以后格式（Jet 4）的文件")
                                .arg(shown));
        if (!mdb_read_catalog(mdb_.get(), MDB_TABLE))
            throw db::Error(QStringLiteral("无法读取 Access 数据库文件 %1 的数据表目录").arg(path));
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
                continue;
            std::unique_ptr<MdbTableDef, FreeTable> def(mdb_read_table(entry));
            if (!def || !mdb_read_columns(def.get()))
                throw db::Error(
                    QStringLiteral("无法读取 Access 数据库文件 %1 中数据表 %2 的结构").arg(path, entry->object_name));
            Table t;
            t.name = QString::fromUtf8(def->name);
            t.rows = def->num_rows;
            for (unsigned c = 0; c < def->num_cols; ++c) {
                const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
                Column out;
                out.name = QString::fromUtf8(col->name);
                out.type = typeOf(col->col_type);
                out.width = col->col_type == MDB_TEXT ? col->col_size / 2 : 0; // stored as UTF-16: bytes
                out.typeName = typeName(col->col_type);
                types_[t.name].push_back(col->col_type);
                t.columns.push_back(out);
            }
            if (mdb_read_pg(mdb_.get(), entry->table_pg) == mdb_->fmt->pg_size)
                t.lastKey = static_cast<quint32>(mdb_get_int32(mdb_->pg_buf, kLastAutoNumber));
            tables_.push_back(std::move(t));
            entries_.push_back(entry);
        }
    }

    const std::vector<Table>& tables() const override { return tables_; }

    bool scanPages(bool on) override {
        scan_ = on;
        return true;
    }

    void read(const Table& table, const std::vector<int>& columns,
              const std::function<void(const db::Value* values)>& row,
              const std::function<void(const QString& where)>& unreadable) override {
        MdbCatalogEntry* entry = nullptr;
        for (size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i].name == table.name)
                entry = entries_[i];
        if (!entry)
            throw db::Error(QStringLiteral("Access 数据库文件中没有数据表 %1").arg(table.name));
        std::unique_ptr<MdbTableDef, FreeTable> def(mdb_read_table(entry));
        if (!def || !mdb_read_columns(def.get()))
            throw db::Error(QStringLiteral("无法读取数据表 %1 的结构").arg(table.name));
        const std::vector<int>& types = types_.at(table.name);
        if (def->num_cols != types.size())
            throw db::Error(QStringLiteral("无法读取数据表 %1 的结构").arg(table.name));
        for (int c : columns)
            if (c < 0 || static_cast<size_t>(c) >= types.size())
                throw db::Error(QStringLiteral("数据表 %1 没有第 %2 列").arg(table.name).arg(c + 1));
        MdbHandle* mdb = mdb_.get();
        const int pageSize = static_cast<int>(mdb->fmt->pg_size);
        const int rco = mdb->fmt->row_count_offset;
        tablePage_ = static_cast<qint64>(entry->table_pg);
        std::vector<MdbField> fields(def->num_cols);
        std::vector<db::Value> values(columns.size());
        // The fields of a row come from mdb_crack_row, the one place that tells
        // an empty text from a null; each is then held to the row's bounds and
        // its type's size, so that a damaged row is never taken for a whole one.
        const auto take = [&](int start, size_t size) {
            if (size < 2 || start + static_cast<int>(size) > pageSize)
                return false;
            const int present = mdb_get_int16(mdb->pg_buf, start);
            if (present <= 0 || present > static_cast<int>(def->num_cols))
                return false;
            if (mdb_crack_row(def.get(), start, size, fields.data()) < 0)
                return false;
            for (size_t i = 0; i < columns.size(); ++i) {
                const MdbField& f = fields[columns[i]];
                if (!whole(f, types[columns[i]], start, static_cast<int>(size)))
                    return false;
                values[i] = valueOf(f, types[columns[i]]);
            }
            return true;
        };
        movedPage_ = -1;
        // The table's data pages as its page map lists them, each page's rows in
        // their order; a row that moved on an update is read where it moved to,
        // in the place it had (its order in the file). A page the map lists that
        // is not this table's data page is damage, not something to step over.
        guint32 page = 0;
        const qint64 pages = QFileInfo(path_).size() / pageSize;
        for (;;) {
            if (scan_) {
                // Every page of the file in turn; the table's own are those that name it.
                if (++page >= pages)
                    return;
                if (mdb_read_pg(mdb, page) != pageSize || !isDataPage(mdb->pg_buf))
                    continue;
            } else {
                const gint32 next = mdb_map_find_next(mdb, def->usage_map, static_cast<unsigned>(def->map_sz), page);
                if (next < 0) {
                    unreadable(QStringLiteral("数据页目录"));
                    return;
                }
                if (next == 0 || static_cast<guint32>(next) <= page)
                    return;
                page = static_cast<guint32>(next);
                if (mdb_read_pg(mdb, page) != pageSize || !isDataPage(mdb->pg_buf)) {
                    unreadable(QStringLiteral("第 %1 页").arg(page));
                    continue;
                }
            }
            const int count = mdb_get_int16(mdb->pg_buf, rco);
            std::vector<std::pair<int, int>> places; // each row's offset with its flags, and its end
            if (!rowSlots(mdb->pg_buf, count, places)) {
                unreadable(QStringLiteral("第 %1 页").arg(page));
                continue;
            }
            for (int r = 0; r < count; ++r) {
                const int start = places[r].first;
                const size_t size = static_cast<size_t>(places[r].second - (start & kOffsetMask));
                if (size == 0 || (start & kMovedHere))
                    continue; // an empty slot, a deleted row, or one read through the pointer at the place it had
                bool read = false;
                if (!(start & kMovedAway)) {
                    read = take(start & kOffsetMask, size);
                } else if (size >= 4) {
                    read = readMoved(static_cast<quint32>(mdb_get_int32(mdb->pg_buf, start & kOffsetMask)), take);
                }
                if (!read) {
                    unreadable(QStringLiteral("第 %1 页第 %2 行").arg(page).arg(r + 1));
                    continue;
                }
                row(values.data());
            }
        }
    }

private:
    // Reads a row that moved on an update from the page it moved to (and on,
    // should it have moved again). Rows that moved together sit on the same
    // pages: the last such page is kept.
    bool readMoved(quint32 to, const std::function<bool(int, size_t)>& take) {
        MdbHandle* mdb = mdb_.get();
        const auto size = static_cast<size_t>(mdb->fmt->pg_size);
        for (int hop = 0; hop < 4; ++hop) {
            const long page = to >> 8; // the row's number on its page in the low byte, the page above
            if (page != movedPage_) {
                if (mdb_read_alt_pg(mdb, page) != mdb->fmt->pg_size || !isDataPage(mdb->alt_pg_buf))
                    return false;
                moved_.assign(mdb->alt_pg_buf, mdb->alt_pg_buf + size);
                movedPage_ = page;
            }
            // mdb_crack_row reads the page in pg_buf: the moved row's page goes there for a moment.
            here_.assign(mdb->pg_buf, mdb->pg_buf + size);
            std::memcpy(mdb->pg_buf, moved_.data(), size);
            const int count = mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset);
            const int at = static_cast<int>(to & 0xff);
            std::vector<std::pair<int, int>> places;
            const bool sound = at < count && rowSlots(mdb->pg_buf, count, places);
            const int start = sound ? places[at].first : 0;
            const size_t length = sound ? static_cast<size_t>(places[at].second - (start & kOffsetMask)) : 0;
            const bool found = length > 0 && (start & kDeleted) != kDeleted;
            const bool again = found && (start & kMovedAway);
            const bool read = found && !again && take(start & kOffsetMask, length);
            if (again && length >= 4)
                to = static_cast<quint32>(mdb_get_int32(mdb->pg_buf, start & kOffsetMask));
            std::memcpy(mdb->pg_buf, here_.data(), size);
            if (!again || length < 4)
                return read;
        }
        return false;
    }

    // A data page of the table being read.
    bool isDataPage(const unsigned char* page) const {
        return page[0] == 0x01 && static_cast<quint32>(mdb_get_int32(const_cast<unsigned char*>(page), 4)) ==
                                      static_cast<quint32>(tablePage_);
    }

    // The rows of a page: each one's offset (with its flags) and where it ends.
    // False when the offsets cannot be a page's: the rows lie back to back from
    // the page's end down to just after the offsets, each before the one listed
    // before it.
    bool rowSlots(const unsigned char* page, int count, std::vector<std::pair<int, int>>& places) const {
        MdbHandle* mdb = mdb_.get();
        const int pageSize = static_cast<int>(mdb->fmt->pg_size);
        const int rco = mdb->fmt->row_count_offset;
        auto* p = const_cast<unsigned char*>(page);
        if (count < 0 || rco + 2 + 2 * count > pageSize)
            return false;
        const int first = rco + 2 + 2 * count;
        int end = pageSize;
        places.clear();
        for (int r = 0; r < count; ++r) {
            const int offset = mdb_get_int16(p, rco + 2 + 2 * r);
            const int start = offset & kOffsetMask;
            if (start < first || start > end)
                return false;
            places.emplace_back(offset, end);
            end = start;
        }
        return true;
    }

    // A field mdb_crack_row found: inside its row, and of its type's size.
    static bool whole(const MdbField& f, int type, int rowStart, int rowSize) {
        if (f.is_null)
            return true;
        if (f.siz < 0 || f.start < rowStart || f.start + f.siz > rowStart + rowSize)
            return false;
        switch (type) {
        case MDB_BYTE: return f.siz == 1;
        case MDB_INT: return f.siz == 2;
        case MDB_LONGINT:
        case MDB_FLOAT: return f.siz == 4;
        case MDB_DATETIME:
        case MDB_DOUBLE:
        case MDB_MONEY: return f.siz == 8;
        case MDB_TEXT: {
            const auto* p = static_cast<const unsigned char*>(f.value);
            return f.siz % 2 == 0 || (f.siz >= 2 && p[0] == 0xff && p[1] == 0xfe);
        }
        default: return true;
        }
    }

    static db::Value valueOf(const MdbField& f, int type) {
        if (f.is_null && type != MDB_BOOL)
            return {};
        const auto* p = static_cast<const unsigned char*>(f.value);
        switch (type) {
        case MDB_BOOL: return qint64(f.is_null ? 0 : 1); // kept in the null flag
        case MDB_BYTE: return qint64(p[0]);
        case MDB_INT: return qint64(static_cast<qint16>(littleEndian(p, 2)));
        case MDB_LONGINT: return qint64(static_cast<qint32>(littleEndian(p, 4)));
        case MDB_TEXT: return decodeText(p, f.siz);
        case MDB_DATETIME:
        case MDB_DOUBLE: {
            double d = 0;
            const qint64 bits = littleEndian(p, 8);
            std::memcpy(&d, &bits, sizeof d);
            return type == MDB_DATETIME ? decodeDate(d) : db::Value(d);
        }
        case MDB_FLOAT: {
            float d = 0;
            const auto bits = static_cast<quint32>(littleEndian(p, 4));
            std::memcpy(&d, &bits, sizeof d);
            return double(d);
        }
        default: return QStringLiteral("（%1）").arg(typeName(type));
        }
    }

    QString path_;
    std::unique_ptr<MdbHandle, CloseHandle> mdb_;
    std::vector<Table> tables_;
    std::vector<MdbCatalogEntry*> entries_;
    std::map<QString, std::vector<int>> types_;
    std::vector<unsigned char> moved_, here_;
    long movedPage_ = -1;
    qint64 tablePage_ = 0;
    bool scan_ = false;
};

} // namespace

int Table::column(const QString& name) const {
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool isAccessFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(20);
    return head.size() == 20 && (head.mid(4, 16) == QByteArray("Standard Jet DB\0", 16) ||
                                 head.mid(4, 16) == QByteArray("Standard ACE DB\0", 16));
}

std::unique_ptr<Source> openHere(const QString& path) { return std::make_unique<AccessFile>(path); }

qint64 readEveryRow(const QString& path) {
    std::unique_ptr<MdbHandle, CloseHandle> mdb(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE))
        throw db::Error(QStringLiteral("无法读取 Access 数据库文件 %1").arg(path));
    qint64 rows = 0;
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry))
            continue;
        std::unique_ptr<MdbTableDef, FreeTable> def(mdb_read_table(entry));
        if (!def || !mdb_read_columns(def.get()))
            continue;
        std::vector<std::vector<char>> values(def->num_cols, std::vector<char>(MDB_BIND_SIZE));
        std::vector<int> sizes(def->num_cols);
        for (unsigned c = 0; c < def->num_cols; ++c)
            mdb_bind_column(def.get(), static_cast<int>(c) + 1, values[c].data(), &sizes[c]);
        mdb_rewind_table(def.get());
        while (mdb_fetch_row(def.get()))
            ++rows;
    }
    return rows;
}

QString decodeText(const unsigned char* bytes, int size) {
    QString out;
    if (size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe) {
        out.reserve(size - 2);
        bool oneByte = true;
        for (int i = 2; i < size;) {
            if (bytes[i] == 0) {
                oneByte = !oneByte;
                ++i;
            } else if (oneByte) {
                out.append(QChar(char16_t(bytes[i])));
                ++i;
            } else if (i + 1 < size) {
                out.append(QChar(char16_t(bytes[i] | (bytes[i + 1] << 8))));
                i += 2;
            } else {
                break;
            }
        }
        return out;
    }
    out.resize(size / 2);
    auto* to = reinterpret_cast<char16_t*>(out.data());
    for (int i = 0; i + 1 < size; i += 2)
        *to++ = char16_t(bytes[i] | (bytes[i + 1] << 8));
    return out;
}

db::Value decodeDate(double days) {
    // Far beyond 9999 either way: no calendar date to show, the number itself is reported.
    if (!std::isfinite(days) || std::fabs(days) > 1.0e7)
        return days;
    const double whole = std::trunc(days);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    QDate day = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    if (seconds >= 86400) {
        day = day.addDays(1);
        seconds -= 86400;
    }
    // A wall-clock time, not a moment: kept out of the local zone's daylight-saving gaps.
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(static_cast<int>(seconds * 1000)), Qt::UTC);
}

} // namespace files::access
