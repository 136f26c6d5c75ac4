#pragma once

#include <QObject>
#include <QStringList>

struct libvlc_instance_t;

// One libvlc instance. rtsp:// media do not need it (they play through the FFmpeg back
// end), so a player on an instance that failed to start still plays live streams.
class VlcInstance : public QObject
{
    Q_OBJECT
public:
    explicit VlcInstance(const QStringList &args, QObject *parent = nullptr);
    ~VlcInstance() override;

    libvlc_instance_t *core() const { return m_core; }
    bool status() const { return m_core != nullptr; }
    static QString libVersion();

    // The instance every player of the program shares: the one registered with
    // setShared(), else one made on first use with VlcCommon::args().
    static VlcInstance *shared();
    static void setShared(VlcInstance *instance);

private:
    libvlc_instance_t *m_core = nullptr;
};
