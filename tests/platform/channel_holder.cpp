// A program for the channel tests, run as another user through setpriv (or as the test's own):
//   channel_holder listen FOLDER NAME   holds the channel NAME in FOLDER as InstanceChannel holds
//                                       it; prints "HEARD" for each connection it hears
//   channel_holder probe FOLDER NAME    prints what InstanceChannel::probe finds there, then ends
//   channel_holder abstract NAME        listens on the abstract socket NAME (the name an earlier
//                                       version of the channel used) and takes every connection
// A holder prints "HOLDING" once it holds the name and ends when its standard input closes; one
// that cannot hold it prints why and ends with 1.
#include "InstanceChannel.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
int listenAbstract(const QByteArray &name)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return -1;
    memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 ||
        bind(fd, reinterpret_cast<sockaddr *>(&address), socklen_t(sizeof(sa_family_t) + 1 + name.size())) != 0 ||
        listen(fd, SOMAXCONN) != 0)
        return -1;
    return fd;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QByteArray mode = argv[1];
    const QString folder = QString::fromUtf8(argv[2]);
    const QString name = argc > 3 ? QString::fromUtf8(argv[3]) : QString();
    if (mode == "probe") {
        uint holder = 0;
        const int state = InstanceChannel::probe({folder}, name, 1000, &holder);
        std::printf("STATE %d HOLDER %u\n", state, holder);
        return 0;
    }
    InstanceChannel channel;
    std::unique_ptr<QSocketNotifier> answering;
    if (mode == "abstract") {
        const int fd = listenAbstract(argv[2]);
        if (fd < 0) {
            std::printf("cannot hold %s: %s\n", argv[2], std::strerror(errno));
            return 1;
        }
        answering = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(answering.get(), &QSocketNotifier::activated, &app, [fd] {
            const int connection = accept(fd, nullptr, nullptr);
            if (connection >= 0)
                close(connection);
        });
    } else if (channel.claim({folder}, name, 1000) != InstanceChannel::Listening) {
        std::printf("cannot hold %s: %s\n", argv[3], qPrintable(channel.errorString()));
        return 1;
    }
    QObject::connect(&channel, &InstanceChannel::newConnection, &app, [] {
        std::printf("HEARD\n");
        std::fflush(stdout);
    });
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
