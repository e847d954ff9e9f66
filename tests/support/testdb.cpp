/*
 * Makes a fresh database for each test and takes it away again. On the file engine it is a file in
 * a temporary folder. On the PostgreSQL engine it is a database on the test server, copied from a
 * template database that holds the empty tables. The engine that unnamed TestDbs use lives in one
 * function-local static. EngineTest and ListTest set it from their parameter in their constructors
 * and put it back to Sqlite in their destructors. refuse and lift add and remove a trigger that
 * makes writes to a table fail while a condition holds.
 */
#include "support/testdb.h"

#include "data/dataset.h"
#include "db/postgres.h"
#include "files/schema.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <unistd.h>

namespace testing_support {

namespace {

// A static local, so it reads Sqlite until a fixture sets it and again after each fixture's
// destructor.
Engine& engineOfTest() {
    static Engine e = Engine::Sqlite;
    return e;
}

// The URI with another database name in place of the one it names.
QString withDatabase(const QString& uri, const QString& name) {
    const qsizetype scheme = uri.indexOf(QLatin1String("://"));
    const qsizetype path = uri.indexOf(QLatin1Char('/'), scheme + 3);
    const qsizetype query = uri.indexOf(QLatin1Char('?'), scheme + 3);
    const qsizetype end = query < 0 ? uri.size() : query;
    // A '/' found only after the '?' belongs to the query, so the name then goes in just before
    // the query.
    const qsizetype start = path < 0 || path > end ? end : path;
    return uri.left(start) + QLatin1Char('/') + name + uri.mid(end);
}

// A database holding the empty tables, copied for each test: making the
// tables anew costs more than the copy. Its name carries a digest of the
// statements, so a changed definition makes a new one.
QString templateDatabase(db::Connection& admin) {
    QCryptographicHash digest(QCryptographicHash::Sha1);
    for (const QString& s : files::schema::definition(db::postgresDialect()))
        digest.addData(s.toUtf8());
    // The first 12 hex digits of the SHA-1 over every statement of the schema, so any change to a
    // definition gives another name.
    const QString name = QStringLiteral("velmora_tmpl_") + QString::fromLatin1(digest.result().toHex().left(12));
    if (!admin.scalar(QStringLiteral("select 1 from pg_database where datname = ?"), {name}).isNull())
        return name;
    // Made under a name of its own and renamed when complete, so that a test
    // running beside never copies a half-made one.
    const QString building =
        QStringLiteral("velmora_build_%1_%2").arg(getpid()).arg(QRandomGenerator::global()->generate());
    admin.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(building));
    files::schema::createDatabase(withDatabase(serverUri(), building));
    try {
        // If the rename fails, such as when a parallel run has already given its own copy this
        // name, that copy is used and this half-named one is dropped.
        admin.exec(QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(building, name));
    } catch (const db::DbError&) {
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(building));
    }
    return name;
}

} // namespace

Engine currentEngine() { return engineOfTest(); }

QString serverUri() { return qEnvironmentVariable("VELMORA_TEST_PG"); }

TestDb::TestDb() : TestDb(currentEngine()) {}

TestDb::TestDb(Engine engine) : engine_(engine) {
    if (engine_ == Engine::Sqlite) {
        path_ = dir_.filePath(QStringLiteral("ck.mdb"));
        files::schema::createDatabase(path_);
        conn_ = files::schema::openDatabase(path_);
        return;
    }
    // Thrown before any connection is made.
    if (serverUri().isEmpty())
        throw db::DbError(QStringLiteral("VELMORA_TEST_PG is not set"));
    auto admin = db::openPostgres(serverUri());
    const QString from = templateDatabase(*admin);
    name_ = QStringLiteral("velmora_test_%1_%2").arg(getpid()).arg(QRandomGenerator::global()->generate());
    // Copying the template costs one statement. The name joins the process id and a random number,
    // so parallel runs do not collide.
    admin->exec(QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(name_, from));
    path_ = withDatabase(serverUri(), name_);
    conn_ = files::schema::openDatabase(path_);
}

TestDb::~TestDb() {
    // Closes this object's own connection before the drop. For the file engine, name_ is empty and
    // the folder goes with dir_.
    conn_.reset();
    if (name_.isEmpty())
        return;
    try {
        // Errors are swallowed so that the destructor never throws.
        db::openPostgres(serverUri())->exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name_));
    } catch (const db::Error&) {
    }
}

std::unique_ptr<db::Connection> TestDb::openAnother() const { return files::schema::openDatabase(path_); }

void TestDb::refuse(const QString& name, const QString& write, const QString& table, const QString& condition) {
    if (engine_ == Engine::Sqlite) {
        conn_->exec(
            QStringLiteral("create trigger %1 before %2 on %3 when (%4) begin select raise(abort, 'refused'); end")
                .arg(name, write, table, condition));
        return;
    }
    // PostgreSQL needs a trigger function. It returns coalesce(new, old), so when the condition is
    // false the row is written as usual; old covers delete, where new is null. The function and
    // the trigger share one name, so lift can drop both.
    conn_->exec(QStringLiteral("create function %1() returns trigger language plpgsql as $body$ begin if (%2) then "
                               "raise exception 'refused'; end if; return coalesce(new, old); end $body$")
                    .arg(name, condition));
    conn_->exec(
        QStringLiteral("create trigger %1 before %2 on %3 for each row execute function %1()").arg(name, write, table));
}

void TestDb::lift(const QString& name, const QString& table) {
    if (engine_ == Engine::Sqlite) {
        conn_->exec(QStringLiteral("drop trigger %1").arg(name));
        return;
    }
    // The trigger goes before the function it depends on.
    conn_->exec(QStringLiteral("drop trigger %1 on %2").arg(name, table));
    conn_->exec(QStringLiteral("drop function %1()").arg(name));
}

EngineTest::EngineTest() { engineOfTest() = GetParam(); }

EngineTest::~EngineTest() { engineOfTest() = Engine::Sqlite; }

void EngineTest::SetUp() {
    if (GetParam() == Engine::Postgres && serverUri().isEmpty())
        GTEST_SKIP() << "no test server: VELMORA_TEST_PG is not set";
}

// Saves the process-wide paging default so the destructor can restore it for the next test.
ListTest::ListTest() : pagedBefore_(data::DataSet::isPagedByDefault()) {
    engineOfTest() = std::get<0>(GetParam());
    data::DataSet::setPagedByDefault(paged());
}

ListTest::~ListTest() {
    engineOfTest() = Engine::Sqlite;
    data::DataSet::setPagedByDefault(pagedBefore_);
}

void ListTest::SetUp() {
    if (std::get<0>(GetParam()) == Engine::Postgres && serverUri().isEmpty())
        GTEST_SKIP() << "no test server: VELMORA_TEST_PG is not set";
}

std::string listTestName(const ::testing::TestParamInfo<std::tuple<Engine, bool>>& info) {
    // For example, (Postgres, true) gives "postgres_paged".
    return std::string(std::get<0>(info.param) == Engine::Sqlite ? "sqlite" : "postgres") +
           (std::get<1>(info.param) ? "_paged" : "_whole");
}

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::Sqlite ? "sqlite" : "postgres";
}

void dropStockCounts(db::Connection& c) { c.exec(QStringLiteral("drop table kcsl")); }

void dropStockTakes(db::Connection& c) {
    // kcsl goes first, then pdsm and pdmx before pd, and last the operator's pd column.
    dropStockCounts(c);
    for (const char* t : {"pdsm", "pdmx", "pd"})
        c.exec(QStringLiteral("drop table %1").arg(QLatin1String(t)));
    c.exec(QStringLiteral("alter table operator drop column pd"));
}

} // namespace testing_support
