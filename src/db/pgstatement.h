// One statement on the PostgreSQL connection: its parameters, and its rows
// as they stream in (or as it took them off the connection for another
// statement). Only the engine's own files include it.
#pragma once

#include "db/dates.h"
#include "db/pgconnection.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <optional>

namespace db::pg {

class PgStatement : public Statement {
public:
    PgStatement(PgConnection& conn, std::shared_ptr<Prepared> p, const QString& sql)
        : conn_(conn), p_(std::move(p)), sql_(sql), values_(p_->params), nulls_(p_->params, true) {}
    ~PgStatement() override {
        discard();
        conn_.forget(this);
    }

    void bind(int index, const Value& v) override {
        if (index < 1 || index > p_->params)
            throw DbError(QStringLiteral("数据库操作失败（参数 %1 超出范围）").arg(index), sql_);
        // The server's texts end at a NUL and its dates reach further than the
        // file's: refused here rather than cut or stored as another value.
        if (const QDateTime* d = v.ifDateTime(); d && d->isValid() && !dates::inRange(*d))
            throw dates::outOfRange(*d, sql_);
        if (const QString* t = v.ifText(); t && t->contains(QChar(0)))
            throw DbError(QStringLiteral("文本不能包含空字符！"), sql_, DbErrorKind::Width);
        std::string& out = values_[index - 1];
        const bool null = v.isNull() || (v.ifDateTime() && !v.ifDateTime()->isValid());
        nulls_[index - 1] = null;
        if (null)
            out.clear();
        else if (auto i = v.ifInt())
            out = std::to_string(*i);
        else if (auto r = v.ifReal())
            out = QString::number(*r, 'g', 17).toStdString();
        else if (auto d = v.ifDateTime())
            out = dates::toStorage(*d).toStdString();
        else
            out = v.ifText()->toStdString();
    }

    bool step() override {
        switch (state_) {
        case State::Ready: return start();
        case State::Streaming: return receive();
        case State::Buffered: return nextBuffered();
        case State::Done: return false;
        }
        return false;
    }
    void reset() override {
        discard();
        conn_.forget(this);
        row_.reset();
        buffered_.clear();
        failure_.reset();
        state_ = State::Ready;
        std::fill(nulls_.begin(), nulls_.end(), true);
    }

    int columnCount() const override { return static_cast<int>(p_->names.size()); }
    QString columnName(int col) const override { return p_->names[col]; }
    FieldType declaredType(int col) const override { return p_->fields[col]; }

    CellKind kind(int col) const override {
        if (PQgetisnull(row_.get(), 0, col))
            return CellKind::Null;
        return kindOf(p_->types[col]);
    }
    qint64 int64(int col) const override {
        const char* v = PQgetvalue(row_.get(), 0, col);
        qint64 n = 0;
        std::from_chars(v, v + PQgetlength(row_.get(), 0, col), n);
        return n;
    }
    double real(int col) const override { return std::strtod(PQgetvalue(row_.get(), 0, col), nullptr); }
    std::string_view utf8(int col) const override {
        return {PQgetvalue(row_.get(), 0, col), static_cast<size_t>(PQgetlength(row_.get(), 0, col))};
    }
    QString sql() const override { return sql_; }

    // Takes every remaining row off the connection, so it is free for another
    // statement; a failure is kept for the end of the rows.
    void buffer() {
        conn_.forget(this);
        state_ = State::Buffered;
        Result error;
        try {
            while (Result r = conn_.next()) {
                if (PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE)
                    buffered_.push_back(std::move(r));
                else if (PQresultStatus(r.get()) != PGRES_TUPLES_OK && !error)
                    error = std::move(r);
            }
            if (error || conn_.ended())
                failure_ = conn_.error(error.get(), sql_);
        } catch (const DbError& e) {
            failure_ = e;
        }
    }

private:
    enum class State { Ready, Streaming, Buffered, Done };

    std::vector<const char*> values() const {
        std::vector<const char*> v(values_.size());
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = nulls_[i] ? nullptr : values_[i].c_str();
        return v;
    }

    bool start() {
        conn_.open(sql_, p_->sort);
        if (p_->name.empty()) {
            state_ = State::Done;
            conn_.query(p_->text.constData());
            return false;
        }
        conn_.prepared(*p_);
        PGconn* h = conn_.handle();
        const auto v = values();
        if (!PQsendQueryPrepared(h, p_->name.c_str(), p_->params, v.data(), nullptr, nullptr, 0))
            conn_.fail(nullptr, sql_);
        if (p_->returnsKey || p_->names.empty()) {
            // Writes report what they changed.
            state_ = State::Done;
            const Result r = conn_.finish(sql_);
            conn_.setChanges(std::atoi(PQcmdTuples(r.get())));
            if (p_->returnsKey && PQntuples(r.get()) > 0)
                conn_.setLastId(std::atoll(PQgetvalue(r.get(), PQntuples(r.get()) - 1, 0)));
            return false;
        }
        // Rows arrive one at a time, so a long list is never held twice.
        PQsetSingleRowMode(h);
        state_ = State::Streaming;
        session_ = conn_.session();
        conn_.setActive(this);
        return receive();
    }

    bool receive() {
        if (session_ != conn_.session()) {
            finished();
            throw conn_.cutOff(sql_);
        }
        Result r;
        try {
            r = conn_.next();
        } catch (...) {
            finished();
            throw;
        }
        if (r && PQresultStatus(r.get()) == PGRES_SINGLE_TUPLE) {
            row_ = std::move(r);
            return true;
        }
        Result error;
        if (r && PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            error = std::move(r);
        drain(error);
        finished();
        if (error || conn_.ended())
            conn_.fail(error.get(), sql_);
        return false;
    }

    bool nextBuffered() {
        if (!buffered_.empty()) {
            row_ = std::move(buffered_.front());
            buffered_.pop_front();
            return true;
        }
        row_.reset();
        state_ = State::Done;
        if (failure_) {
            const DbError e = *failure_;
            failure_.reset();
            throw e;
        }
        return false;
    }

    void finished() {
        row_.reset();
        conn_.forget(this);
        state_ = State::Done;
    }

    // Reads off what the server still sends for this statement, keeping its first error.
    void drain(Result& error) {
        if (session_ != conn_.session())
            return;
        try {
            while (Result r = conn_.next()) {
                const ExecStatusType s = PQresultStatus(r.get());
                if (s != PGRES_SINGLE_TUPLE && s != PGRES_TUPLES_OK && !error)
                    error = std::move(r);
            }
        } catch (const DbError&) {
            // The connection was given up: nothing more comes.
        }
    }

    // Drops what the server still sends for a statement left before its end.
    void discard() {
        if (state_ != State::Streaming)
            return;
        Result ignored;
        drain(ignored);
        state_ = State::Done;
    }

    PgConnection& conn_;
    std::shared_ptr<Prepared> p_;
    QString sql_;
    std::vector<std::string> values_;
    std::vector<bool> nulls_;
    State state_ = State::Ready;
    int session_ = -1; // the connection its rows stream on
    Result row_;
    std::deque<Result> buffered_;
    std::optional<DbError> failure_;
};

} // namespace db::pg
