/*
 * Holds the rows of one query in memory for the windows and writes edits back to one table through
 * the writer. open reads all rows into a RowStore, or, when the query is a plain select of the
 * writer's auto-keyed table ordered by its key, hands them to a PagedRows that takes keys in
 * screens from the event loop. With a filter set, visible rows reach the held rows through a view
 * of raw indexes. current_, state_ and the buffers buffer_, original_ and read_ describe the row
 * being edited, and the moving calls end an edit before they move. Signals in aboutTo/done pairs
 * keep attached views in step.
 */
#include "data/dataset.h"

#include "core/schema.h"
#include "core/text.h"
#include "data/rowstore.h"
#include "data/tablewriter.h"
#include "db/dates.h"

#include <QRegularExpression>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <string>

namespace data {

namespace {
// Equality for the filter: two texts compare without letter case, a null equals only a null, a
// date compares as a date and two numbers as reals, so an integer 3 equals a real 3.0; anything
// else compares as text without letter case.
bool sameValue(const db::Value& a, const db::Value& b) {
    const QString* ta = a.ifText();
    const QString* tb = b.ifText();
    if (ta && tb)
        return ta->compare(*tb, Qt::CaseInsensitive) == 0;
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    if (a.ifDateTime() || b.ifDateTime())
        return a.toDateTime() == b.toDateTime();
    if ((a.ifInt() || a.ifReal()) && (b.ifInt() || b.ifReal()))
        return a.toReal() == b.toReal();
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}
// Process-wide switch, read once from the environment and changed by setPagedByDefault; each new
// DataSet copies it into pagedWanted_, so a change reaches only lists made afterwards.
bool& pagedByDefault() {
    static bool on = qEnvironmentVariableIsSet("VELMORA_PAGE_EVERY_LIST");
    return on;
}
} // namespace

DataSet::DataSet(db::Connection& conn, QObject* parent)
    : QObject(parent), conn_(conn), writer_(conn), pagedWanted_(pagedByDefault()) {}

void DataSet::setPaged(bool on, const Paging& paging) {
    pagedWanted_ = on;
    paging_ = paging;
}

void DataSet::setPagedByDefault(bool on) { pagedByDefault() = on; }

bool DataSet::isPagedByDefault() { return pagedByDefault(); }

// Without paging every row is held; with it, only once the key reader is complete.
bool DataSet::hasAllKeys() const { return !paged_ || paged_->complete(); }

bool DataSet::isGone(int row) const {
    // The new row of an insert is never gone; other rows ask the paged store by raw index.
    if (!paged_ || !isOpen() || row < 0 || row >= storedCount() || (row == current_ && state_ == State::Insert))
        return false;
    return paged_->isGone(rawIndex(row));
}

// Takes the keys the paged reader has gathered, waiting for them when wait is set, and announces
// them as rows before..before+added-1; with 100 held and 50 added that is rows 100 to 149.
void DataSet::takeKeys(bool wait) {
    const int before = heldCount();
    const int added = static_cast<int>(paged_->takeKeys(wait));
    if (added > 0) {
        // Rows only ever come at the end: a new row and the filter wait for
        // every key first, so neither is there yet.
        emit aboutToAddRows(before, before + added - 1);
        emit rowsAdded();
        // A list opened empty gets its first row as current once keys arrive, but not during an
        // edit.
        if (current_ < 0 && state_ == State::Browse) {
            current_ = 0;
            eof_ = false;
            emit currentRowChanged(current_);
        }
    }
    if (paged_->complete())
        emit allKeysIn();
}

// Runs queued from the reader's callback set in openPaged and takes only what has come, without
// waiting.
void DataSet::collectMore() {
    if (!paged_ || paged_->complete())
        return;
    try {
        takeKeys(false);
    } catch (const std::exception& e) {
        // From the event loop nobody can be told: the list's connection failed
        // reading the keys the pass could not; the next command says why.
        qWarning("keys of the list %s not read: %s", qPrintable(objectName()), e.what());
    }
}

// Blocks until every key is in; last, append, setFilter and the others that need the whole list
// call it first.
void DataSet::waitForKeys() {
    while (paged_ && !paged_->complete())
        takeKeys(true);
}

void DataSet::releaseKeys() {
    if (paged_)
        paged_->releaseKeys();
}

// The helpers from here to truncateRows hide whether rows live in rows_ or in paged_; a raw index
// is a position among the held rows, before any filter view.
int DataSet::heldCount() const { return paged_ ? static_cast<int>(paged_->count()) : static_cast<int>(rows_.size()); }

const char* DataSet::rowAt(int raw) const { return paged_ ? paged_->row(raw) : rows_[raw]; }

void DataSet::replaceRow(int raw, const char* row) {
    if (paged_)
        paged_->keep(paged_->keyAt(raw), row);
    else
        rows_[raw] = row;
}

// A paged store is keyed by the row's key cell, so the row must already carry its key;
// insertIntoTable puts it into the buffer before post pushes.
void DataSet::pushRow(const char* row) {
    if (paged_)
        paged_->push(RowStore::integer(RowStore::cell(row, key_)), row);
    else
        rows_.push_back(row);
}

void DataSet::eraseRow(int raw) {
    if (paged_)
        paged_->erase(raw);
    else
        rows_.erase(rows_.begin() + raw);
}

void DataSet::truncateRows(int n) {
    if (paged_)
        paged_->truncate(n);
    else
        rows_.resize(std::max(n, 0));
}

DataSet::~DataSet() = default;

void DataSet::setSql(const QString& sql, db::Params params) {
    // Takes effect at the next open.
    sql_ = sql;
    params_ = std::move(params);
}

void DataSet::setTable(const QString& table, const QString& key, bool autoKey) {
    // Names the table posts write to; the key name and autoKey also decide whether open may page.
    writer_.setTable(table, key, autoKey);
    keyName_ = key;
}

void DataSet::requireOpen() const {
    if (state_ == State::Inactive)
        throw DataError(QStringLiteral("数据集未打开，无法执行该操作"));
}

void DataSet::open() {
    if (openPaged())
        return;
    // The rows are read before the list lets go of the ones it holds: a read
    // that fails (the server gone) leaves the list as it was, so its window
    // goes on working.
    auto st = conn_.prepare(sql_);
    st->bindAll(params_);
    const int n = st->columnCount();
    std::vector<Field> fields;
    fields.reserve(n + lookups_.size());
    for (int i = 0; i < n; ++i)
        fields.push_back({st->columnName(i), st->declaredType(i), false});
    // Each cell is copied by the kind the statement reports for that cell, not by the column's
    // declared type.
    auto store = std::make_unique<RowStore>();
    std::vector<const char*> rows;
    while (st->step()) {
        store->beginRow();
        for (int c = 0; c < n; ++c) {
            switch (st->kind(c)) {
            case db::CellKind::Null: store->writeNull(); break;
            case db::CellKind::Integer: store->writeInt(st->int64(c)); break;
            case db::CellKind::Real: store->writeReal(st->real(c)); break;
            case db::CellKind::Text: store->writeText(st->utf8(c)); break;
            }
        }
        rows.push_back(store->endRow());
    }
    st.reset();
    // install replaces the old rows only now, after every row has been read.
    install(std::move(fields), std::move(store), std::move(rows), nullptr);
}

// Pages only a statement of the form select * from T [where C] order by K, with T the writer's
// table and K its auto key; 'select * from T where a = ? order by K' pages with condition 'a = ?',
// while a join or another order returns false and open reads the whole list.
bool DataSet::openPaged() {
    if (!pagedWanted_ || !writer_.isSet() || !writer_.autoKey() || keyName_.isEmpty())
        return false;
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*select\s+\*\s+from\s+(\w+)(?:\s+where\s+(.+?))?\s+order\s+by\s+(\w+)\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = form.match(sql_);
    if (!m.hasMatch() || m.captured(1).compare(writer_.table(), Qt::CaseInsensitive) != 0 ||
        m.captured(3).compare(keyName_, Qt::CaseInsensitive) != 0)
        return false;
    auto paged =
        std::make_unique<PagedRows>(conn_, writer_.table(), keyName_, m.captured(2).trimmed(), params_, paging_);
    std::vector<Field> fields;
    int keyField = -1;
    {
        // The block ends the describing statement once its columns are taken.
        auto st = paged->describe();
        for (int i = 0; i < st->columnCount(); ++i) {
            fields.push_back({st->columnName(i), st->declaredType(i), false});
            if (fields.back().name.compare(keyName_, Qt::CaseInsensitive) == 0)
                keyField = i;
        }
    }
    // Without the key among the columns the rows cannot be found by key, so open reads the list
    // whole instead.
    if (keyField < 0)
        return false;
    // The first screen of keys and its rows now, the rest from the event loop;
    // a read that fails here leaves the list as it was.
    // Told on the reading thread that keys came: they are taken on this one.
    paged->begin(keyField, [this] { QMetaObject::invokeMethod(this, &DataSet::collectMore, Qt::QueuedConnection); });
    paged->firstKeys();
    // Row 0 is read before install, so a failing read throws while the old list is still in place.
    if (paged->count() > 0)
        paged->row(0);
    install(std::move(fields), std::make_unique<RowStore>(), {}, std::move(paged));
    if (paged_->complete())
        emit allKeysIn();
    return true;
}

// Replaces whatever was open with the new fields and rows, then finds the key, the filter field
// and each lookup's key field again by name, since column positions may differ from the last open.
void DataSet::install(std::vector<Field> fields, std::unique_ptr<RowStore> store, std::vector<const char*> rows,
                      std::unique_ptr<PagedRows> paged) {
    if (isOpen())
        close();

    emit aboutToReset();
    const int n = static_cast<int>(fields.size());
    // Lookup fields were declared by name before the first open; keep them last.
    for (const Field& f : fields_)
        if (f.lookup)
            fields.push_back(f);
    fields_ = std::move(fields);
    // tableFields_ counts the statement's columns; a field index at or above it is a lookup.
    tableFields_ = n;
    columnNames_.clear();
    for (int c = 0; c < n; ++c)
        columnNames_.push_back(fields_[c].name);
    // Lookup caches are rebuilt on first use against the new rows.
    for (auto& l : lookups_)
        l->valid = false;
    store_ = std::move(store);
    rows_ = std::move(rows);
    paged_ = std::move(paged);
    key_ = keyName_.isEmpty() ? -1 : fieldIndex(keyName_);
    // A filter set earlier stays, found again by name; when the name is gone fieldIndex gives -1
    // and the filter is off.
    if (filterField_ >= 0)
        filterField_ = fieldIndex(filterName_);
    for (auto& l : lookups_)
        l->keyField = fieldIndex(l->keyName);
    state_ = State::Browse;
    modified_ = false;
    buffer_.clear();
    rebuildView();
    current_ = count() > 0 ? 0 : -1;
    eof_ = current_ < 0;
    emit resetDone();
    emit stateChanged();
    emit currentRowChanged(current_);
}

// fields_ and the lookups are left in place, so a later open keeps the lookup fields.
void DataSet::close() {
    if (!isOpen())
        return;
    emit aboutToReset();
    paged_.reset();
    rows_.clear();
    view_.clear();
    store_.reset();
    buffer_.clear();
    original_.clear();
    modified_ = false;
    current_ = -1;
    eof_ = true;
    state_ = State::Inactive;
    emit resetDone();
    emit stateChanged();
}

// The first field of that name wins, compared without letter case; -1 when none.
int DataSet::fieldIndex(const QString& name) const {
    for (int i = 0; i < fieldCount(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Adds a computed text field showing, for this row's value in keyField, the sourceResult of the
// first source row whose sourceKey matches. Its cache is dropped whenever the source resets,
// changes, inserts or removes a row, and rowChanged(-1) is emitted so the views redraw.
void DataSet::addLookupField(const QString& name, const QString& keyField, const DataSet* source,
                             const QString& sourceKey, const QString& sourceResult) {
    auto l = std::make_unique<Lookup>();
    l->keyName = keyField;
    l->sourceKeyName = sourceKey;
    l->sourceResultName = sourceResult;
    l->source = source;
    // Before the first open no field matches and keyField is -1; install looks it up again.
    l->keyField = fieldIndex(keyField);
    // The lambda keeps a plain pointer: the Lookup is owned by lookups_ for the life of this
    // DataSet.
    const Lookup* raw = l.get();
    auto invalidate = [this, raw] {
        raw->valid = false;
        if (isOpen() && count() > 0)
            emit rowChanged(-1);
    };
    connect(source, &DataSet::resetDone, this, invalidate);
    connect(source, &DataSet::rowChanged, this, invalidate);
    connect(source, &DataSet::rowInserted, this, invalidate);
    connect(source, &DataSet::rowRemoved, this, invalidate);
    fields_.push_back({name, db::FieldType::Text, true});
    lookups_.push_back(std::move(l));
}

// Null when the key field is missing, the source is closed or the key is null. After an
// invalidation both maps are rebuilt from the source rows: cache by the key's text, byNumber by
// integer.
db::Value DataSet::lookupValue(const Lookup& l, int row) const {
    if (l.keyField < 0 || !l.source->isOpen())
        return {};
    if (!l.valid) {
        l.cache.clear();
        l.byNumber.clear();
        const int k = l.source->fieldIndex(l.sourceKeyName);
        const int r = l.source->fieldIndex(l.sourceResultName);
        if (k >= 0 && r >= 0) {
            for (int i = l.source->count() - 1; i >= 0; --i) { // first match wins
                const QString text = l.source->value(i, k).toString();
                const db::Value result = l.source->value(i, r);
                l.cache.insert(text, result);
                bool whole = false;
                const qint64 n = text.toLongLong(&whole);
                // Only texts that are their own decimal form enter byNumber: '7' does, '07' and
                // '7.0' do not, and those are found only by text.
                if (whole && QString::number(n) == text)
                    l.byNumber.insert(n, result);
            }
        }
        l.valid = true;
    }
    const db::Value key = value(row, l.keyField);
    if (key.isNull())
        return {};
    // A number key is found without writing it out as text (the text of a
    // whole number is its decimal digits, so both find the same row).
    if (const qint64* n = key.ifInt())
        return l.byNumber.value(*n);
    return l.cache.value(key.toString());
}

// With a filter, only rows in the view count.
int DataSet::storedCount() const { return filterField_ >= 0 ? static_cast<int>(view_.size()) : heldCount(); }

int DataSet::count() const {
    if (!isOpen())
        return 0;
    // A pending insert counts as one more row at the end.
    return storedCount() + (state_ == State::Insert ? 1 : 0);
}

// Maps a visible row to its held position; the view is used only while a filter is set.
int DataSet::rawIndex(int viewRow) const { return filterField_ >= 0 ? view_[viewRow] : viewRow; }

db::Value DataSet::rawValue(int raw, int field) const {
    return RowStore::read(RowStore::cell(rowAt(raw), field), fields_[field].type);
}

// Cells exactly as stored, without conversion to the field types; the writer gets these to find
// the row as the file holds it.
std::vector<db::Value> DataSet::rawRow(int raw) const {
    std::vector<db::Value> v;
    v.reserve(tableFields_);
    const char* p = rowAt(raw);
    for (int c = 0; c < tableFields_; ++c) {
        v.push_back(RowStore::readRaw(p));
        p = RowStore::cell(p, 1);
    }
    return v;
}

// Cells converted to each field's declared type, as edits and original_ see them.
std::vector<db::Value> DataSet::decodeRow(int raw) const {
    std::vector<db::Value> v;
    v.reserve(tableFields_);
    const char* p = rowAt(raw);
    for (int c = 0; c < tableFields_; ++c) {
        v.push_back(RowStore::read(p, fields_[c].type));
        p = RowStore::cell(p, 1);
    }
    return v;
}

db::Value DataSet::value(int row, int field) const {
    if (!isOpen() || row < 0 || row >= count() || field < 0 || field >= fieldCount())
        return {};
    // Lookup fields come after the table fields and are computed, never stored.
    if (field >= tableFields_)
        return lookupValue(*lookups_[field - tableFields_], row);
    // The row being edited shows its buffer, not its stored cells.
    if (row == current_ && isEditing())
        return buffer_[field];
    return rawValue(rawIndex(row), field);
}

db::Value DataSet::value(int field) const { return value(current_, field); }

// Gives a view the stored cell without building a Value; empty for the row being edited, the new
// row and lookup fields, whose values come from value() instead. Any tag other than null, real and
// text is read as an integer.
StoredCell DataSet::storedCell(int row, int field) const {
    if (!isOpen() || row < 0 || row >= storedCount() || field < 0 || field >= tableFields_ ||
        (row == current_ && isEditing()))
        return {};
    const char* p = RowStore::cell(rowAt(rawIndex(row)), field);
    switch (*p) {
    case RowStore::Null: return {};
    case RowStore::Real: return {StoredCell::Real, 0, RowStore::real(p), {}};
    case RowStore::ShortText:
    case RowStore::Text: return {StoredCell::Text, 0, 0, RowStore::text(p)};
    default: return {StoredCell::Int, RowStore::integer(p), 0, {}};
    }
}

// The current row's cell as stored, ignoring an edit in progress; null for a lookup field or the
// new row.
db::Value DataSet::storedValue(const QString& field) const {
    const int f = fieldIndex(field);
    if (!isOpen() || f < 0 || f >= tableFields_ || current_ < 0 || current_ >= storedCount())
        return {};
    return RowStore::readRaw(RowStore::cell(rowAt(rawIndex(current_)), f));
}

// An unknown name throws only while open; on a closed set it reads as null.
db::Value DataSet::value(const QString& field) const {
    const int f = fieldIndex(field);
    if (f < 0 && isOpen())
        throw DataError(QStringLiteral("字段 %1 不存在").arg(field));
    return value(current_, f);
}

void DataSet::setState(State s) {
    if (state_ != s) {
        state_ = s;
        emit stateChanged();
    }
}

void DataSet::moveTo(int row) {
    // eof_ is cleared even when the row stays the same.
    eof_ = false;
    if (row == current_)
        return;
    current_ = row;
    emit currentRowChanged(current_);
}

// Registers an input whose text is not yet in the buffer: take runs before a post or move, drop on
// cancel; an input whose owner is destroyed is skipped.
void DataSet::addPendingInput(QObject* owner, std::function<void()> take, std::function<void()> drop) {
    pending_.push_back({owner, std::move(take), std::move(drop)});
}

void DataSet::takePending() {
    std::erase_if(pending_, [](const PendingInput& p) { return p.owner.isNull(); });
    // A copy: taking a text may bind or release inputs.
    const auto inputs = pending_;
    for (const PendingInput& p : inputs)
        if (p.owner)
            p.take();
}

// The row as the writer last read it: the saved read_ while editing, otherwise the stored cells.
std::vector<db::Value> DataSet::currentRowAsRead() const {
    if (current_ < 0 || current_ >= storedCount() || state_ == State::Insert)
        throw DataError(QStringLiteral("没有可核对的记录"));
    return state_ == State::Edit ? read_ : rawRow(rawIndex(current_));
}

// Asks the writer to hold the current row as it was read; when the row changed elsewhere
// (StaleRow) it is read again before the error goes on, so the window shows what the file now
// holds.
void DataSet::holdCurrentRow() {
    requireOpen();
    if (!writer_.isSet() || current_ < 0 || current_ >= storedCount() || state_ == State::Insert)
        throw DataError(QStringLiteral("没有可核对的记录"));
    const std::vector<db::Value> read = state_ == State::Edit ? read_ : rawRow(rawIndex(current_));
    try {
        writer_.hold(columnNames_, read);
    } catch (const StaleRow&) {
        reread(current_);
        throw;
    }
}

// Ends any edit before a move: an insert nothing was set in is dropped, any other edit is posted,
// and a post that throws stops the move.
void DataSet::checkBrowseMode() {
    if (isOpen())
        takePending();
    if (state_ == State::Insert && !modified_)
        cancel();
    else if (isEditing())
        post();
}

void DataSet::setCurrentRow(int row) {
    requireOpen();
    // Moving to the current row does nothing, except off an untouched new row, which
    // checkBrowseMode must drop first.
    if (row == current_ && !(state_ == State::Insert && !modified_)) {
        eof_ = false;
        return;
    }
    checkBrowseMode();
    // A row past the keys in so far is waited for.
    while (paged_ && !paged_->complete() && row >= count())
        takeKeys(true);
    if (count() == 0) {
        current_ = -1;
        eof_ = true;
        return;
    }
    // A row past the end goes to the last row, a negative one to the first.
    moveTo(std::clamp(row, 0, count() - 1));
}

void DataSet::first() {
    requireOpen();
    checkBrowseMode();
    if (count() == 0) {
        eof_ = true;
        return;
    }
    moveTo(0);
}

void DataSet::last() {
    requireOpen();
    // Every key must be in before the last row is known.
    waitForKeys();
    checkBrowseMode();
    if (count() == 0) {
        eof_ = true;
        return;
    }
    moveTo(count() - 1);
}

bool DataSet::next() {
    requireOpen();
    checkBrowseMode();
    // A walk goes on past the keys in so far.
    while (paged_ && !paged_->complete() && current_ >= count() - 1)
        takeKeys(true);
    // current_ is -1 on an empty list, so next returns false and sets eof_.
    if (current_ < 0 || current_ >= count() - 1) {
        eof_ = true;
        return false;
    }
    moveTo(current_ + 1);
    return true;
}

void DataSet::setValue(const QString& field, const db::Value& v) {
    const int f = fieldIndex(field);
    if (f < 0)
        throw DataError(QStringLiteral("字段 %1 不存在").arg(field));
    setValue(f, v);
}

// Only table fields can be written; the first change starts an edit, so a window may set values
// without calling edit().
void DataSet::setValue(int field, const db::Value& v) {
    requireOpen();
    if (field < 0 || field >= tableFields_)
        throw DataError(QStringLiteral("字段 %1 不能修改").arg(field < 0 ? QString() : fields_[field].name));
    if (!isEditing())
        edit();
    buffer_[field] = v;
    modified_ = true;
    emit rowChanged(current_);
}

// Turns what was typed into the field's type and refuses it naming the column's caption. Typing
// 40000 into a short column parses to 40000, falls outside -32768..32767 and is refused as
// "'40000' 必须在 -32768 到 32767 之间", prefixed with the caption and ": ".
void DataSet::setText(int field, const QString& typed) {
    if (field < 0 || field >= fieldCount())
        throw DataError(QStringLiteral("字段不存在"));
    const db::FieldType t = fields_[field].type;
    // Text and fields of unknown type are taken as typed, with no trimming or width check here.
    if (t == db::FieldType::Text || t == db::FieldType::Unknown) {
        setValue(field, typed);
        return;
    }
    // The user sees which field the text was typed into.
    const core::schema::Column* c = core::schema::column(writer_.table(), fields_[field].name);
    const QString caption = c ? c->text() : fields_[field].name;
    if (const QString nul = core::nulRefusal(caption, typed); !nul.isEmpty())
        throw db::ConversionError(nul);
    // An entry of only blanks clears the cell to null.
    if (typed.trimmed().isEmpty()) {
        setValue(field, db::Value());
        return;
    }
    try {
        switch (t) {
        case db::FieldType::Integer: {
            const qint64 v = db::Value(typed).toInt();
            // A short column's range is refused here, where the box is known.
            if (c && c->kind == core::schema::Kind::Short && (v < -32768 || v > 32767))
                throw db::ConversionError(QStringLiteral("'%1' 必须在 -32768 到 32767 之间").arg(typed));
            setValue(field, v);
            break;
        }
        case db::FieldType::Real: setValue(field, db::Value(typed).toReal()); break;
        case db::FieldType::DateTime: setValue(field, db::dates::parseTyped(typed)); break;
        default: break;
        }
    } catch (const db::ConversionError& e) {
        throw db::ConversionError(caption + QStringLiteral(": ") + e.text());
    }
}

// Places the new row after every stored row with an empty buffer and modified_ false, so a move
// before anything is set drops it again; values afterInsert sets through setValue mark the row
// modified.
void DataSet::append() {
    requireOpen();
    waitForKeys(); // a new row comes after every row of the list
    checkBrowseMode();
    const int row = storedCount();
    emit aboutToInsertRow(row);
    buffer_.assign(tableFields_, db::Value());
    original_.clear();
    modified_ = false;
    state_ = State::Insert;
    current_ = row;
    eof_ = false;
    emit rowInserted(row);
    emit stateChanged();
    emit currentRowChanged(current_);
    if (afterInsert)
        afterInsert(*this);
}

// Editing an empty list starts an insert instead. buffer_ is the typed copy, original_ the same
// values for finding changes, read_ the raw cells the writer finds the row by.
void DataSet::edit() {
    requireOpen();
    if (isEditing())
        return;
    if (count() == 0) {
        append();
        return;
    }
    buffer_ = decodeRow(rawIndex(current_));
    original_ = buffer_;
    read_ = rawRow(rawIndex(current_));
    modified_ = false;
    setState(State::Edit);
}

void DataSet::cancel() {
    // Pending inputs are dropped first so none of their text lands after the edit ends.
    for (const PendingInput& p : std::vector<PendingInput>(pending_))
        if (p.owner)
            p.drop();
    if (state_ == State::Insert) {
        const int row = current_;
        emit aboutToRemoveRow(row);
        state_ = State::Browse;
        buffer_.clear();
        modified_ = false;
        // The new row sat at storedCount(), so current falls back to the last stored row: 5 stored
        // rows leave row 4, none leaves -1.
        current_ = std::min(row, storedCount() - 1);
        emit rowRemoved(row);
        emit stateChanged();
        emit currentRowChanged(current_);
    } else if (state_ == State::Edit) {
        buffer_.clear();
        modified_ = false;
        setState(State::Browse);
        emit rowChanged(current_);
    }
}

void DataSet::insertIntoTable() {
    const db::Value key = rowWriter().insert(columnNames_, buffer_);
    // For an auto key the key the writer returns replaces the null in the buffer, so the stored
    // row, and a paged store's key, carry it.
    if (key_ >= 0 && writer_.autoKey())
        buffer_[key_] = key;
}

// Only changed columns are written; a buffer equal to original_ writes nothing.
void DataSet::updateTable() {
    std::vector<bool> changed(tableFields_);
    bool any = false;
    for (int c = 0; c < tableFields_; ++c) {
        changed[c] = !(buffer_[c] == original_[c]);
        any = any || changed[c];
    }
    if (!any)
        return; // stored unchanged
    try {
        // read_ lets the writer find the row as it was read.
        rowWriter().update(columnNames_, read_, buffer_, changed);
    } catch (const StaleRow&) {
        reread(current_);
        throw;
    }
}

// Gives up an edit, then fetches the row again by its stored key: found, the stored row is
// replaced; not found, the row leaves the list.
void DataSet::reread(int viewRow) {
    if (state_ == State::Edit) {
        buffer_.clear();
        original_.clear();
        read_.clear();
        modified_ = false;
        setState(State::Browse);
    }
    if (key_ < 0 || viewRow < 0 || viewRow >= storedCount())
        return;
    const int raw = rawIndex(viewRow);
    const auto now = writer_.reread(columnNames_, RowStore::readRaw(RowStore::cell(rowAt(raw), key_)));
    if (now) {
        replaceRow(raw, storeRow(*now));
        emit rowChanged(viewRow);
        return;
    }
    dropStoredRow(viewRow); // deleted at another desk: it leaves the list
}

// Removes the row from the held rows and the view; view entries past the erased raw index shift
// down by one. A view {2,5,7} dropping view row 1 (raw 5) leaves {2,6}.
void DataSet::dropStoredRow(int viewRow) {
    const int raw = rawIndex(viewRow);
    emit aboutToRemoveRow(viewRow);
    eraseRow(raw);
    if (filterField_ >= 0) {
        view_.erase(view_.begin() + viewRow);
        for (int& v : view_)
            if (v > raw)
                --v;
    }
    current_ = std::min(viewRow, storedCount() - 1);
    emit rowRemoved(viewRow);
    emit currentRowChanged(current_);
}

// Writes count copies of a row holding the given values and adds each batch the writer reports to
// the list, calling progress with the running total. The views are reset around the whole write;
// on a failure the rows already stored stay and the current row is kept in range before the error
// goes on.
void DataSet::appendCopies(const std::vector<std::pair<int, db::Value>>& values, int count,
                           const std::function<void(int stored)>& progress) {
    requireOpen();
    if (!writer_.isSet())
        throw DataError(QStringLiteral("此列表不能修改"));
    waitForKeys();
    checkBrowseMode();
    std::vector<db::Value> row(tableFields_);
    for (const auto& [field, value] : values) {
        if (field < 0 || field >= tableFields_)
            throw DataError(QStringLiteral("字段 %1 不能修改").arg(field));
        row[field] = value;
    }
    emit aboutToReset();
    int stored = 0;
    try {
        rowWriter().insertCopies(columnNames_, row, count, [&](int rows, const std::vector<db::Value>& keys) {
            for (int i = 0; i < rows; ++i) {
                if (key_ >= 0 && i < static_cast<int>(keys.size()))
                    row[key_] = keys[i];
                pushRow(storeRow(row));
                // The view takes only copies the filter matches.
                if (filterField_ >= 0 && matchesFilter(row))
                    view_.push_back(heldCount() - 1);
            }
            stored += rows;
            if (progress)
                progress(stored);
        });
    } catch (...) {
        current_ = std::min(current_, storedCount() - 1);
        emit resetDone();
        throw;
    }
    current_ = storedCount() - 1;
    eof_ = current_ < 0;
    emit resetDone();
    emit currentRowChanged(current_);
}

// Drops held rows from position held on; an open insert is cancelled and every key waited for
// first, so the count of held rows is final.
void DataSet::forgetRowsAfter(int held) {
    if (state_ == State::Insert)
        cancel();
    waitForKeys();
    if (held >= rowsHeld())
        return;
    emit aboutToReset();
    truncateRows(held);
    rebuildView();
    current_ = std::min(current_, storedCount() - 1);
    eof_ = current_ < 0;
    emit resetDone();
    emit currentRowChanged(current_);
}

// Encodes the cells into scratch_, reused between rows, and adds the encoding to store_.
const char* DataSet::storeRow(const std::vector<db::Value>& cells) {
    scratch_.clear();
    for (const db::Value& v : cells)
        RowStore::putValue(scratch_, v);
    return store_->add(scratch_);
}

bool DataSet::matchesFilter(const std::vector<db::Value>& values) const {
    return filterField_ < 0 || sameValue(values[filterField_], filterValue_);
}

// Takes pending input, runs beforePost, then writes; an exception from either leaves the edit open
// and the list unchanged, since the stored row is replaced only after the write.
void DataSet::post() {
    requireOpen();
    takePending();
    if (!isEditing())
        return;
    if (!writer_.isSet())
        throw DataError(QStringLiteral("此列表不能修改"));
    if (beforePost)
        beforePost(*this);
    const bool inserting = state_ == State::Insert;
    if (inserting)
        insertIntoTable();
    else
        updateTable();

    // The list keeps the cells as the file holds them: unchanged ones as they
    // were read, so that the next write finds the row again.
    const bool keep = matchesFilter(buffer_);
    if (!inserting)
        for (int c = 0; c < tableFields_; ++c)
            if (buffer_[c] == original_[c])
                buffer_[c] = read_[c];
    const char* row = storeRow(buffer_);
    const int viewRow = current_;
    if (inserting) {
        pushRow(row);
        if (filterField_ >= 0)
            view_.push_back(heldCount() - 1);
    } else {
        replaceRow(rawIndex(viewRow), row);
    }
    buffer_.clear();
    original_.clear();
    read_.clear();
    modified_ = false;
    state_ = State::Browse;
    // A row the filter no longer takes leaves the view but stays held.
    if (!keep && filterField_ >= 0) {
        emit aboutToRemoveRow(viewRow);
        view_.erase(view_.begin() + viewRow);
        current_ = std::min(viewRow, storedCount() - 1);
        emit rowRemoved(viewRow);
        emit stateChanged();
        emit currentRowChanged(current_);
        return;
    }
    emit rowChanged(viewRow);
    emit stateChanged();
}

// Removing the new row only cancels it; an edit in progress is dropped, and the writer gets the
// raw cells to find the row.
void DataSet::remove() {
    requireOpen();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (count() == 0)
        throw DataError(QStringLiteral("列表中没有记录，无法删除"));
    if (!writer_.isSet())
        throw DataError(QStringLiteral("此列表不能修改"));
    if (state_ == State::Edit)
        cancel();
    const int viewRow = current_;
    const int raw = rawIndex(viewRow);
    try {
        rowWriter().remove(columnNames_, rawRow(raw));
    } catch (const StaleRow&) {
        reread(viewRow);
        throw;
    }
    dropStoredRow(viewRow);
}

// Nests: only the outer call emits aboutToReset and blocks signals, and the matching last
// enableControls unblocks them and answers with resetDone and a full refresh.
void DataSet::disableControls() {
    if (controlsDisabled_++ > 0)
        return;
    emit aboutToReset();
    blockSignals(true);
}

void DataSet::enableControls() {
    if (controlsDisabled_ == 0 || --controlsDisabled_ > 0)
        return;
    blockSignals(false);
    emit resetDone();
    emit stateChanged();
    emit currentRowChanged(current_);
}

// Lists the raw index of each held row whose filter field equals the filter value by sameValue.
void DataSet::rebuildView() {
    view_.clear();
    if (filterField_ < 0)
        return;
    for (int r = 0; r < heldCount(); ++r)
        if (sameValue(rawValue(r, filterField_), filterValue_))
            view_.push_back(r);
}

// Shows only rows whose field equals value; every key must be in first, since the view is built
// over the held rows once and later rows join it only through post or appendCopies.
void DataSet::setFilter(const QString& field, const db::Value& value) {
    requireOpen();
    checkBrowseMode();
    const int f = fieldIndex(field);
    if (f < 0 || f >= tableFields_)
        throw DataError(QStringLiteral("字段 %1 不存在").arg(field));
    waitForKeys();
    emit aboutToReset();
    filterField_ = f;
    filterName_ = fields_[f].name;
    filterValue_ = value;
    rebuildView();
    current_ = count() > 0 ? 0 : -1;
    eof_ = current_ < 0;
    emit resetDone();
    emit currentRowChanged(current_);
}

// Back to every held row, with the first row current; nothing happens when no filter is set.
void DataSet::clearFilter() {
    if (filterField_ < 0)
        return;
    checkBrowseMode();
    emit aboutToReset();
    filterField_ = -1;
    view_.clear();
    current_ = count() > 0 ? 0 : -1;
    eof_ = current_ < 0;
    emit resetDone();
    emit currentRowChanged(current_);
}

} // namespace data
