// The storage service's XML answers (error, upload id, part list pages) and a multipart
// upload's checkpoint file, as a damaged disk or a stranger service may give them.
#include "FuzzSupport.h"
#include "OssCheckpoint.h"
#include "OssClient.h"
#include "OssOutcome.h"
#include "OssXmlAnswer.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    OssOutcome outcome;
    OssXmlAnswer::readError(body, &outcome);
    OssXmlAnswer::uploadId(body);
    QList<OssPart> parts;
    int next = -1;
    const bool isList = OssXmlAnswer::readPartList(body, &parts, &next);
    if (next < 0 || (!isList && (next != 0 || !parts.isEmpty())))
        abort();
    OssCheckpoint checkpoint;
    if (checkpoint.load(fuzzInputFile(data, size))) {
        // What loads is a record the upload may trust: it matches itself.
        if (!checkpoint.matches(checkpoint))
            abort();
    }
    return 0;
}
