// Saves the state over and over with real writes until it is killed; prints "los" once the
// first state is on disk.
#include <cstdio>

#include <QCoreApplication>

#include "content/statewriter.h"
#include "crashstate.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    tw::StateWriter writer(QString::fromLocal8Bit(argv[1]));
    std::int64_t n = 0;
    writer.setSnapshot([&n] { return tw::test::crashState(++n); });
    writer.flush();
    std::fputs("los\n", stdout);
    std::fflush(stdout);
    for (;;) {
        writer.write(false);
        writer.flush();
    }
}
