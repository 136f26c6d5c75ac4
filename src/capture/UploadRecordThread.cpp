#include "UploadRecordThread.h"

#include "Logger.h"

UploadRecordThread::UploadRecordThread(QObject *parent)
    : QThread(parent)
{
    qRegisterMetaType<UploadRecordInfo>("UploadRecordInfo");
    qRegisterMetaType<UploadRecordInfo>("UploadRecordInfo &");
}

void UploadRecordThread::stop()
{
    m_stop.store(true);
}

void UploadRecordThread::run()
{
    // The queue and its uploads come with the recording upload work.
}
