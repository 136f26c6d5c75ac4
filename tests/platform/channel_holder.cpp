// A program of another user for the channel tests, run as him through setpriv:
//   channel_holder listen NAME   holds the channel NAME as InstanceChannel holds it
//   channel_holder bind NAME     takes the name with a socket that takes no connections
//   channel_holder probe NAME    prints what InstanceChannel::probe finds there, then ends
// A holder prints "HOLDING" once it holds the name and ends when its standard input closes.
#include "InstanceChannel.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
bool bindOnly(const QByteArray &name)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    return fd >= 0 &&
           bind(fd, reinterpret_cast<sockaddr *>(&address), socklen_t(sizeof(sa_family_t) + 1 + name.size())) == 0;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QByteArray mode = argv[1];
    const QString name = QString::fromUtf8(argv[2]);
    if (mode == "probe") {
        uint holder = 0;
        const int state = InstanceChannel::probe(name, 1000, &holder);
        std::printf("STATE %d HOLDER %u\n", state, holder);
        return 0;
    }
    InstanceChannel channel;
    if (mode == "listen" ? channel.claim(name, 1000) != InstanceChannel::Listening : !bindOnly(argv[2])) {
        std::fprintf(stderr, "channel_holder: cannot hold %s\n", argv[2]);
        return 1;
    }
    std::printf("HOLDING\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[64];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return app.exec();
}
