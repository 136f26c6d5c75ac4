#include "VlcInstance.h"

#include "VlcCommon.h"
#include "VlcLog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>

#include <vector>
#include <vlc/vlc.h>

namespace {
QPointer<VlcInstance> g_shared;
}

VlcInstance::VlcInstance(const QStringList &args, QObject *parent)
    : QObject(parent)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    m_core = libvlc_new(int(argv.size()), argv.data());
    if (!m_core)
        qWarning() << "VlcInstance: libvlc could not start:" << libvlc_errmsg();
    VlcLog::attach(m_core);
}

VlcInstance::~VlcInstance()
{
    if (m_core)
        libvlc_release(m_core);
}

QString VlcInstance::libVersion()
{
    return QString::fromLatin1(libvlc_get_version());
}

VlcInstance *VlcInstance::shared()
{
    if (!g_shared)
        g_shared = new VlcInstance(VlcCommon::args(), QCoreApplication::instance());
    return g_shared;
}

void VlcInstance::setShared(VlcInstance *instance)
{
    g_shared = instance;
}
