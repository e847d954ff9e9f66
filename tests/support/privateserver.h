#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A PostgreSQL server of one test's own, which the test may stop, start and
// freeze without touching the suite's shared server: a temporary folder, a
// Unix socket there and no TCP port, run as the system account velmora-test
// when the tests run as root (the server refuses root). available() is false
// when no PostgreSQL server is installed.
class PrivateServer {
public:
    PrivateServer();
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool available() const { return !bin_.isEmpty(); }
    // A libpq URI of a database on it ("postgres" is always there).
    QString uri(const QString& database = QStringLiteral("postgres")) const;
    // Creates a database holding this system's tables and returns its URI.
    QString makeDatabase(const QString& name = QStringLiteral("velmora"));

    // A fast shutdown: the server ends every session (telling each why) and stops.
    void stop();
    void start();

private:
    void run(const QString& program, const QStringList& arguments) const;

    QString bin_;
    QTemporaryDir dir_;
    bool running_ = false;
};

} // namespace testing_support
