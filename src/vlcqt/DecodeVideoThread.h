#pragma once

#include <QThread>

#include <memory>

class VideoParam;
struct SwsContext;

// Video decoder of one stream: decodes the queued packets and puts each picture, as
// RGB32 at the wanted output size, into the stream's frame slot.
class DecodeVideoThread : public QThread
{
    Q_OBJECT
public:
    explicit DecodeVideoThread(std::shared_ptr<VideoParam> param);
    ~DecodeVideoThread() override;

    // Threads of this class that have not been deleted yet.
    static int running();

signals:
    // A picture waits in the frame slot (sent once until the slot is read).
    void sig_sendFrame();
    void sig_endFile(int type);

protected:
    void run() override;

private:
    std::shared_ptr<VideoParam> m_param;
    SwsContext *m_scaler = nullptr;
};
