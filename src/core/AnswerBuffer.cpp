#include "AnswerBuffer.h"

#include "NetworkAccess.h"

#include <QNetworkReply>

namespace {
// What the network layer may hold of an answer before it is taken; reading frees it for more.
const qint64 kReadBufferBytes = 64 * 1024;
const char *const kObjectName = "brasko_answer_buffer";
} // namespace

AnswerBuffer::AnswerBuffer(QNetworkReply *reply, qint64 maxBytes)
    : QObject(reply)
    , m_reply(reply)
    , m_maxBytes(maxBytes)
{
    setObjectName(QLatin1String(kObjectName));
    NetworkAccess::limitReadAhead(reply, kReadBufferBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, &AnswerBuffer::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &AnswerBuffer::onReadyRead);
}

void AnswerBuffer::attach(QNetworkReply *reply, qint64 maxBytes)
{
    if (reply && !of(reply))
        new AnswerBuffer(reply, maxBytes);
}

AnswerBuffer *AnswerBuffer::of(const QNetworkReply *reply)
{
    return reply ? reply->findChild<AnswerBuffer *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly) : nullptr;
}

QByteArray AnswerBuffer::take(QNetworkReply *reply)
{
    AnswerBuffer *buffer = of(reply);
    if (!buffer)
        return reply ? reply->readAll() : QByteArray();
    buffer->onReadyRead();
    if (!buffer->m_refusal.isEmpty())
        return QByteArray();
    QByteArray bytes;
    bytes.swap(buffer->m_bytes);
    return bytes;
}

bool AnswerBuffer::tooLarge(const QNetworkReply *reply)
{
    const AnswerBuffer *buffer = of(reply);
    return buffer && buffer->m_tooLarge;
}

QString AnswerBuffer::refusal(const QNetworkReply *reply)
{
    const AnswerBuffer *buffer = of(reply);
    return buffer ? buffer->m_refusal : QString();
}

void AnswerBuffer::refuse(const QString &why, bool tooLarge)
{
    if (!m_refusal.isEmpty())
        return;
    // Refused also when the whole answer came in one piece.
    m_refusal = why;
    m_tooLarge = tooLarge;
    m_bytes.clear();
    m_bytes.squeeze();
    if (!m_reply->isFinished())
        m_reply->abort();
}

void AnswerBuffer::onMetaData()
{
    // Both end it before the body arrives.
    const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity")
        refuse(QStringLiteral("encoded as %1, which was not asked for").arg(QString::fromLatin1(encoding.left(40))),
               false);
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > m_maxBytes)
        refuse(QStringLiteral("larger than %1 bytes").arg(m_maxBytes), true);
}

void AnswerBuffer::onReadyRead()
{
    while (m_refusal.isEmpty() && m_reply->bytesAvailable() > 0) {
        const qint64 room = m_maxBytes - m_bytes.size();
        // One byte past the bound is enough to know.
        const qint64 available = m_reply->bytesAvailable();
        const QByteArray piece = m_reply->read(available <= room ? available : room + 1);
        if (piece.isEmpty())
            break;
        if (piece.size() > room) {
            refuse(QStringLiteral("larger than %1 bytes").arg(m_maxBytes), true);
            break;
        }
        m_bytes.append(piece);
    }
    if (!m_refusal.isEmpty() && m_reply->bytesAvailable() > 0)
        m_reply->skip(m_reply->bytesAvailable());
}
