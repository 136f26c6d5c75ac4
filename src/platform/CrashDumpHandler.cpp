#include "CrashDumpHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace {
const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const int kMaxFrames = 128;

char s_dumpDir[4096];
std::atomic<bool> s_haveDir{false};
char s_logDir[4096];
std::atomic<bool> s_haveLogDir{false};
std::atomic<long> s_utcOffset{0};
CrashDumpHandler::Filter s_filter = nullptr;
std::atomic<long> s_owner{0};
alignas(16) char s_altStack[256 * 1024];

// Small formatting helpers over a fixed buffer: no allocation, no locale.
struct Buffer
{
    char text[1024];
    size_t len = 0;

    void add(const char *s)
    {
        while (*s && len < sizeof(text) - 1)
            text[len++] = *s++;
        text[len] = '\0';
    }
    void addNumber(unsigned long v, int width = 0)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v && n < int(sizeof(digits)));
        while (n < width && n < int(sizeof(digits)))
            digits[n++] = '0';
        while (n > 0 && len < sizeof(text) - 1)
            text[len++] = digits[--n];
        text[len] = '\0';
    }
    void addSigned(long v)
    {
        if (v < 0) {
            add("-");
            addNumber(static_cast<unsigned long>(-(v + 1)) + 1);
        } else {
            addNumber(static_cast<unsigned long>(v));
        }
    }
    void addHex(unsigned long v)
    {
        add("0x");
        char digits[20];
        int n = 0;
        do {
            digits[n++] = "0123456789abcdef"[v & 0xf];
            v >>= 4;
        } while (v);
        while (n > 0 && len < sizeof(text) - 1)
            text[len++] = digits[--n];
        text[len] = '\0';
    }
    void writeTo(int fd) const
    {
        size_t done = 0;
        while (done < len) {
            const ssize_t n = ::write(fd, text + done, len - done);
            if (n <= 0)
                return;
            done += size_t(n);
        }
    }
};

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// Broken-down date of a day count since 1970-01-01 (proleptic Gregorian calendar).
void civilFromDays(long z, long *y, unsigned *m, unsigned *d)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = long(yoe) + era * 400 + (*m <= 2);
}

struct LocalTime
{
    long year;
    unsigned month, day, hour, minute, second;
};

LocalTime localNow()
{
    const long t = long(::time(nullptr)) + s_utcOffset.load();
    long days = t / 86400;
    long secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    LocalTime lt;
    civilFromDays(days, &lt.year, &lt.month, &lt.day);
    lt.hour = unsigned(secs / 3600);
    lt.minute = unsigned(secs / 60 % 60);
    lt.second = unsigned(secs % 60);
    return lt;
}

// "yyyy-MM-dd hh:mm:ss"
void addStamp(Buffer *b, const LocalTime &t)
{
    b->addNumber(static_cast<unsigned long>(t.year), 4);
    b->add("-");
    b->addNumber(t.month, 2);
    b->add("-");
    b->addNumber(t.day, 2);
    b->add(" ");
    b->addNumber(t.hour, 2);
    b->add(":");
    b->addNumber(t.minute, 2);
    b->add(":");
    b->addNumber(t.second, 2);
}

void reraise(int sig)
{
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // Blocked while the handler runs: delivered with the default action on return.
    // A fault (SEGV, BUS, ILL, FPE) also recurs when the instruction runs again.
    ::raise(sig);
}

void onFatalSignal(int sig, siginfo_t *info, void *context)
{
    const long self = long(::syscall(SYS_gettid));
    long expected = 0;
    if (!s_owner.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fault inside the handler: give up on the dump.
            reraise(sig);
            return;
        }
        // Another thread is writing its dump and will end the process.
        for (;;)
            ::pause();
    }
    if (s_filter)
        s_filter(sig, info, context);
    reraise(sig);
}
} // namespace

void CrashDumpHandler::refreshLocalTimeOffset()
{
    const time_t now = ::time(nullptr);
    struct tm local;
    if (::localtime_r(&now, &local))
        s_utcOffset.store(local.tm_gmtoff);
}

bool CrashDumpHandler::install(const QString &dumpDir, Filter filter)
{
    s_filter = filter;
    refreshLocalTimeOffset();
    if (QCoreApplication *app = QCoreApplication::instance()) {
        static QTimer *timer = nullptr;
        if (!timer) {
            timer = new QTimer(app);
            QObject::connect(timer, &QTimer::timeout, &CrashDumpHandler::refreshLocalTimeOffset);
            timer->start(10 * 60 * 1000);
        }
    }

    const QString dir = QDir(dumpDir).absolutePath();
    const QByteArray encoded = QFile::encodeName(dir);
    const bool haveDir = QDir().mkpath(dir) && size_t(encoded.size()) < sizeof(s_dumpDir) - 64;
    if (haveDir) {
        std::memcpy(s_dumpDir, encoded.constData(), size_t(encoded.size()));
        s_dumpDir[encoded.size()] = '\0';
    }
    s_haveDir.store(haveDir);

    // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
    void *frames[4];
    ::backtrace(frames, 4);

    stack_t ss;
    std::memset(&ss, 0, sizeof(ss));
    ss.ss_sp = s_altStack;
    ss.ss_size = sizeof(s_altStack);
    ::sigaltstack(&ss, nullptr);

    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = onFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
    return haveDir;
}

void CrashDumpHandler::setLogDir(const QString &logDir)
{
    const QString dir = QDir(logDir).absolutePath();
    const QByteArray encoded = QFile::encodeName(dir);
    s_haveLogDir.store(false);
    if (!QDir().mkpath(dir) || size_t(encoded.size()) >= sizeof(s_logDir) - 64)
        return;
    std::memcpy(s_logDir, encoded.constData(), size_t(encoded.size()));
    s_logDir[encoded.size()] = '\0';
    s_haveLogDir.store(true);
}

bool CrashDumpHandler::writeLogLine(int signalNumber)
{
    if (!s_haveLogDir.load())
        return false;
    const LocalTime t = localNow();
    Buffer path;
    path.add(s_logDir);
    path.add("/");
    path.addNumber(static_cast<unsigned long>(t.year), 4);
    path.addNumber(t.month, 2);
    path.addNumber(t.day, 2);
    path.add(".log");
    const int fd = ::open(path.text, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    Buffer line;
    line.add("<");
    addStamp(&line, t);
    line.add("> Program ended by signal ");
    line.addNumber(static_cast<unsigned long>(signalNumber));
    line.add(" (");
    line.add(signalName(signalNumber));
    line.add(")\n");
    line.writeTo(fd);
    ::close(fd);
    return true;
}

bool CrashDumpHandler::writeDump(int signalNumber, const void *signalInfo, const void *context)
{
    if (!s_haveDir.load())
        return false;
    const LocalTime t = localNow();

    Buffer path;
    path.add(s_dumpDir);
    path.add("/Brasko_");
    path.addNumber(static_cast<unsigned long>(t.year), 4);
    path.addNumber(t.month, 2);
    path.addNumber(t.day, 2);
    path.add("_");
    path.addNumber(t.hour, 2);
    path.addNumber(t.minute, 2);
    path.addNumber(t.second, 2);
    path.add(".dmp");
    const int fd = ::open(path.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;

    const siginfo_t *info = static_cast<const siginfo_t *>(signalInfo);
    Buffer head;
    head.add("Brasko crash dump\n");
    head.add("time: ");
    addStamp(&head, t);
    head.add("\nsignal: ");
    head.addNumber(static_cast<unsigned long>(signalNumber));
    head.add(" (");
    head.add(signalName(signalNumber));
    head.add(")\n");
    if (info) {
        head.add("code: ");
        head.addSigned(info->si_code);
        head.add("\naddress: ");
        head.addHex(reinterpret_cast<unsigned long>(info->si_addr));
        head.add("\n");
    }
#if defined(__x86_64__)
    if (context) {
        const ucontext_t *uc = static_cast<const ucontext_t *>(context);
        head.add("instruction: ");
        head.addHex(static_cast<unsigned long>(uc->uc_mcontext.gregs[REG_RIP]));
        head.add("\n");
    }
#else
    (void)context;
#endif
    head.add("process: ");
    head.addNumber(static_cast<unsigned long>(::getpid()));
    head.add("\nthread: ");
    head.addNumber(static_cast<unsigned long>(::syscall(SYS_gettid)));
    head.add("\nbacktrace:\n");
    head.writeTo(fd);

    void *frames[kMaxFrames];
    const int n = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, n, fd);
    ::fsync(fd);
    ::close(fd);
    return true;
}
