// velmora-accessread: reads the old system's Access file for velmora and
// velmora-newdb, in a process of its own so that a crash of the reader on a
// damaged file ends only this process. Started by them with the file as its
// argument and a socket as its standard input and output; not for users.
#include "files/access.h"

#include <QString>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2 || isatty(STDIN_FILENO)) {
        std::fputs("velmora-accessread: started by velmora and velmora-newdb to read an Access file; "
                   "use velmora-newdb --import-access\n",
                   stderr);
        return 2;
    }
    // A damaged count must not make the reader take the machine's memory: it fails here instead.
    const rlimit memory{2048ul << 20, 2048ul << 20};
    setrlimit(RLIMIT_AS, &memory);
    return files::access::serveReader(QString::fromLocal8Bit(argv[1]), STDIN_FILENO);
}
