#include "OssXmlAnswer.h"

#include "OssClient.h"
#include "OssOutcome.h"

#include <QXmlStreamReader>

#include <tinyxml2.h>

namespace {

QString xmlText(const tinyxml2::XMLElement *parent, const char *name)
{
    const tinyxml2::XMLElement *e = parent ? parent->FirstChildElement(name) : nullptr;
    return e && e->GetText() ? QString::fromUtf8(e->GetText()) : QString();
}

// The nesting of body, followed without building it (the reader keeps a stack of names only),
// up to the first element beyond maxDepth; false for that, or for a body that is no XML.
bool withinDepth(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > OssXmlAnswer::maxDepth)
            return false;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return !xml.hasError();
}

bool parse(tinyxml2::XMLDocument *doc, const QByteArray &body)
{
    return withinDepth(body) && doc->Parse(body.constData(), size_t(body.size())) == tinyxml2::XML_SUCCESS;
}

} // namespace

void OssXmlAnswer::readError(const QByteArray &body, OssOutcome *outcome)
{
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement *error = parse(&doc, body) ? doc.FirstChildElement("Error") : nullptr;
    if (!error)
        return;
    outcome->code = xmlText(error, "Code");
    outcome->message = xmlText(error, "Message");
    if (outcome->requestId.isEmpty())
        outcome->requestId = xmlText(error, "RequestId");
}

QString OssXmlAnswer::uploadId(const QByteArray &body)
{
    tinyxml2::XMLDocument doc;
    if (!parse(&doc, body))
        return QString();
    return xmlText(doc.FirstChildElement("InitiateMultipartUploadResult"), "UploadId");
}

bool OssXmlAnswer::readPartList(const QByteArray &body, QList<OssPart> *parts, int *nextMarker)
{
    *nextMarker = 0;
    tinyxml2::XMLDocument doc;
    const tinyxml2::XMLElement *root = parse(&doc, body) ? doc.FirstChildElement("ListPartsResult") : nullptr;
    if (!root)
        return false;
    for (const auto *p = root->FirstChildElement("Part"); p; p = p->NextSiblingElement("Part")) {
        OssPart part;
        part.number = xmlText(p, "PartNumber").toInt();
        part.etag = xmlText(p, "ETag").toUtf8();
        part.size = xmlText(p, "Size").toLongLong();
        parts->append(part);
    }
    if (xmlText(root, "IsTruncated") == QLatin1String("true"))
        *nextMarker = xmlText(root, "NextPartNumberMarker").toInt();
    return true;
}
