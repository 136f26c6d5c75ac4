#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct OssOutcome;
struct OssPart;

// Readers of the storage service's XML answers. An answer nested deeper than maxDepth is
// read as no answer of the kind asked for: it is never handed to the XML library.
class OssXmlAnswer
{
public:
    // The answers read here are three elements deep.
    static constexpr int maxDepth = 16;

    // Code, message and request id of an <Error> answer; fields that are absent stay as they are.
    static void readError(const QByteArray &body, OssOutcome *outcome);
    // The upload id of an InitiateMultipartUploadResult, empty when there is none.
    static QString uploadId(const QByteArray &body);
    // Appends the parts of a ListPartsResult page. false when the body is no part list;
    // *nextMarker is the marker of the next page, or 0 when this page is the last.
    static bool readPartList(const QByteArray &body, QList<OssPart> *parts, int *nextMarker);
};
