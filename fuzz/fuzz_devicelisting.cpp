// The recording device's file listing: read without harm, and every address formed from
// its names stays one file of the device's file server (three path pieces, none that
// climbs).
#include "FuzzSupport.h"
#include "RecordFileInfo.h"
#include "RecordFilesInfo.h"
#include "Settings.h"
#include "VideoApi.h"

#include <QUrl>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInitApplication(false);
    Settings().setTrainingIP(QStringLiteral("127.0.0.42"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static VideoApi *api = new VideoApi;
    RecordFilesInfo list;
    api->parsRecordInfo(fuzzBytes(data, size), list);
    for (const RecordDirInfo &dir : qAsConst(list.dirs)) {
        for (const RecordFileInfo &file : dir.files) {
            RecordFileInfo::isValidName(file.name);
            const QString address = VideoApi::recordFileUrl(list.root, dir.dir, file.name);
            if (address.isEmpty())
                continue;
            const QUrl url(address, QUrl::StrictMode);
            const QStringList pieces = url.path(QUrl::FullyEncoded).mid(1).split(QLatin1Char('/'));
            if (!url.isValid() || url.host() != QLatin1String("127.0.0.42") || pieces.size() != 3)
                abort();
            for (const QString &piece : pieces) {
                const QString plain = QUrl::fromPercentEncoding(piece.toLatin1());
                if (plain.isEmpty() || plain == QLatin1String(".") || plain == QLatin1String(".."))
                    abort();
            }
        }
    }
    return 0;
}
