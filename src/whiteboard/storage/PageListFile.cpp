#include "PageListFile.h"

#include "AtomicFile.h"
#include "FileTrust.h"
#include "Logger.h"
#include "WriteFailure.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {
// Held for each read-change-write of a list, so that two updates never interleave.
QMutex listUpdateMutex;
} // namespace

bool PageListFile::readPageListFile(const QString &filePath, QStringList *names)
{
    QFile file(filePath);
    QString why;
    if (!FileTrust::openRegularFile(file, FileTrust::RefuseLinks, &why)) {
        Logger::s_add(QStringLiteral("open board content file %1 error: %2").arg(filePath, why));
        return false;
    }
    // Read only within the bound, also when the file grows meanwhile.
    const QByteArray content = file.size() > maxFileBytes ? QByteArray() : file.read(maxFileBytes + 1);
    if (file.size() > maxFileBytes || content.size() > maxFileBytes) {
        Logger::s_add(QStringLiteral("open board content file %1 error: larger than %2 bytes")
                          .arg(filePath)
                          .arg(maxFileBytes));
        return false;
    }
    file.close();
    auto parseError = [&filePath](const QString &error) {
        Logger::s_add(QStringLiteral("parse board content XML: %1 error:%2").arg(filePath, error));
        return false;
    };
    QXmlStreamReader xml(content);
    int depth = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            return parseError(xml.errorString());
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > maxDepth)
            return parseError(QStringLiteral("elements nested deeper than %1").arg(maxDepth));
        if (xml.name() == QLatin1String("BoardPage")) {
            const QString name = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError())
                return parseError(xml.errorString());
            --depth;
            names->append(name);
        }
    }
    return true;
}

bool PageListFile::removeTemporary(const QString &filePath, const QString &temporaryPath)
{
    if (!temporaryPath.startsWith(filePath + QLatin1Char('.')))
        return false;
    QMutexLocker lock(&listUpdateMutex);
    return QFile::remove(temporaryPath);
}

QByteArray PageListFile::toXml(const QStringList &names)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("BoardPageContent"));
    for (const QString &name : names)
        xml.writeTextElement(QStringLiteral("BoardPage"), name);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool PageListFile::isPageName(const QString &name)
{
    if (name.size() < 8 || name.size() > 16)
        return false;
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool PageListFile::write(const QString &filePath, const QStringList &names, int *errorNumber)
{
    QString error;
    int number = 0;
    const QByteArray xml = toXml(names);
    if (!AtomicFile::write(filePath, xml, &error, &number)) {
        if (errorNumber)
            *errorNumber = number;
        Logger::s_add(QStringLiteral("save board content file %1 error: %2 (%3)")
                          .arg(filePath, error, WriteFailure::of(number, filePath, xml.size()).logText()));
        return false;
    }
    return true;
}

bool PageListFile::loadForUpdate(const QString &filePath, QStringList *names)
{
    const QFileInfo info(filePath);
    const bool existed = info.exists();
    if (readPageListFile(filePath, names))
        return true;
    if (existed && info.size() > 0) {
        Logger::s_add(QStringLiteral("board content file %1 left unchanged").arg(filePath));
        return false;
    }
    names->clear(); // missing or empty: a new list
    return true;
}

bool PageListFile::mergePageListFile(const QString &filePath, const QStringList &names, int *errorNumber)
{
    int unused = 0;
    if (!errorNumber)
        errorNumber = &unused;
    *errorNumber = -1;
    if (names.isEmpty())
        return false;
    QMutexLocker lock(&listUpdateMutex);
    QStringList listed;
    if (!loadForUpdate(filePath, &listed))
        return false;
    for (const QString &name : names) {
        if (!listed.contains(name))
            listed.append(name);
    }
    return write(filePath, listed, errorNumber);
}

bool PageListFile::rewritePageListFile(const QString &filePath, const QStringList &openNames,
                                       const QStringList &removedNames, int *errorNumber)
{
    int unused = 0;
    if (!errorNumber)
        errorNumber = &unused;
    *errorNumber = -1;
    if (openNames.isEmpty() && removedNames.isEmpty())
        return false;
    QMutexLocker lock(&listUpdateMutex);
    QStringList listed;
    if (!loadForUpdate(filePath, &listed))
        return false;
    const QSet<QString> removed(removedNames.begin(), removedNames.end());
    QStringList open;
    for (const QString &name : openNames) {
        if (!removed.contains(name) && !open.contains(name))
            open.append(name);
    }
    const QSet<QString> openSet(open.begin(), open.end());
    QStringList result;
    int nextOpen = 0;
    QSet<QString> seen;
    for (const QString &name : qAsConst(listed)) {
        if (removed.contains(name) || seen.contains(name))
            continue;
        seen.insert(name);
        if (openSet.contains(name))
            result.append(open.at(nextOpen++));
        else
            result.append(name);
    }
    while (nextOpen < open.size())
        result.append(open.at(nextOpen++));
    return write(filePath, result, errorNumber);
}
