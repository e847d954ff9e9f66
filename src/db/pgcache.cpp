// The statements the server holds prepared, by their text, and what their
// results hold: a statement run again is not prepared again, and one prepared
// on a connection that ended is prepared anew.
#include "db/pgconnection.h"
#include "db/pgstatement.h"

namespace db::pg {

std::shared_ptr<Prepared> PgConnection::describe(const QString& sql) {
    if (auto it = prepared_.find(sql); it != prepared_.end())
        return it->second;
    auto p = std::make_shared<Prepared>();
    p->text = numbered(sql, p->params);
    p->sort = sortOf(sql);
    if (!isPlanned(sql)) {
        if (p->params > 0)
            throw DbError(QStringLiteral("数据库操作失败（语句不能带参数）"), sql);
        return p; // transaction control and table definitions run as they are
    }
    if (const QString key = insertedKey(sql); !key.isEmpty()) {
        p->text += " RETURNING \"" + key.toUtf8() + '"';
        p->returnsKey = true;
    }
    open(sql, Sort::Read);
    // Statements no longer used are let go when many piled up (built criteria).
    if (prepared_.size() >= 256) {
        for (auto it = prepared_.begin(); it != prepared_.end();) {
            if (it->second.use_count() > 1) {
                ++it;
                continue;
            }
            if (it->second->session == session_ && !it->second->name.empty()) {
                try {
                    query(("DEALLOCATE " + it->second->name).c_str());
                } catch (const DbError&) {
                    if (!h_)
                        throw;
                }
            }
            it = prepared_.erase(it);
        }
    }
    p->name = "v" + std::to_string(++named_);
    p->session = session_;
    if (!PQsendPrepare(h_.get(), p->name.c_str(), p->text.constData(), p->params, nullptr))
        fail(nullptr, sql);
    finish(sql);
    if (!PQsendDescribePrepared(h_.get(), p->name.c_str()))
        fail(nullptr, sql);
    const Result d = finish(sql);
    if (!p->returnsKey) {
        const int n = PQnfields(d.get());
        for (int i = 0; i < n; ++i) {
            p->names.push_back(QString::fromUtf8(PQfname(d.get(), i)));
            p->types.push_back(PQftype(d.get(), i));
            p->fields.push_back(fieldOf(PQftype(d.get(), i)));
        }
    }
    prepared_.emplace(sql, p);
    stopIfAsked(sql);
    return p;
}

void PgConnection::prepared(Prepared& p) {
    if (p.name.empty() || p.session == session_)
        return;
    // Prepared on a connection that ended: the server has forgotten it.
    // Preparing changes nothing, whatever the statement will.
    const Sort sort = call_.sort;
    call_.sort = Sort::Read;
    if (!PQsendPrepare(h_.get(), p.name.c_str(), p.text.constData(), p.params, nullptr))
        fail(nullptr, call_.sql);
    finish(call_.sql);
    call_.sort = sort;
    p.session = session_;
    stopIfAsked(call_.sql);
}

std::unique_ptr<Statement> PgConnection::prepare(const QString& sql) {
    return std::make_unique<PgStatement>(*this, describe(sql), sql);
}

} // namespace db::pg
