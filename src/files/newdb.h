#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What velmora-newdb does with its arguments, as a library: the tool is a thin
// main() around it, and the tests run it in-process.
namespace files::newdb {

// Where a command writes: what it did (standard output) and what went wrong
// (standard error). Each call is one line or more, ending with a line break.
struct Output {
    std::function<void(const QString&)> out;
    std::function<void(const QString&)> err;
};

// The usage text --help prints and every refusal of the arguments repeats.
QString usage();

// The line --version prints.
QString version();

// Runs the command the arguments (without the program name) ask for and
// returns the exit code: 0 done, 1 the command failed, 2 the arguments were
// refused (nothing created or changed), 3 --check found differences. Everything it writes is in Chinese, as
// the program's screens are.
int run(const QStringList& arguments, const Output& output);

} // namespace files::newdb
