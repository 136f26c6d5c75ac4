// Watches its end the way the program does, then dies or ends in the way its argument names.
#include "ExitWatch.h"
#include "Globals.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

extern "C" {
// The write to a fixed low address is the point: the compiler is told so.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
__attribute__((noinline)) void crashHereSegv()
{
    *reinterpret_cast<volatile int *>(0x10) = 1;
}
#pragma GCC diagnostic pop

__attribute__((noinline)) int crashHereFpe(volatile int divisor)
{
    return 100 / divisor;
}

__attribute__((noinline)) void crashHereIll()
{
    __builtin_trap();
}

__attribute__((noinline)) int crashHereRecursion(int depth)
{
    volatile char frame[512];
    frame[0] = char(depth);
    if (depth == -1)
        return frame[0];
    return crashHereRecursion(depth + 1) + frame[0];
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Globals::watchProgramEnd();
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    std::fflush(stdout);
    if (mode == QLatin1String("segv"))
        crashHereSegv();
    else if (mode == QLatin1String("abort"))
        std::abort();
    else if (mode == QLatin1String("fpe"))
        std::printf("%d\n", crashHereFpe(0));
    else if (mode == QLatin1String("ill"))
        crashHereIll();
    else if (mode == QLatin1String("bus"))
        std::raise(SIGBUS);
    else if (mode == QLatin1String("overflow"))
        std::printf("%d\n", crashHereRecursion(0));
    else if (mode == QLatin1String("thread"))
        std::thread([] { crashHereSegv(); }).join();
    else if (mode == QLatin1String("exit-thread"))
        std::thread([] { std::exit(1); }).join(); // a library giving up, as the browser engine does
    else if (mode == QLatin1String("orderly"))
        ExitWatch::markOrderlyEnd();
    return 3;
}
