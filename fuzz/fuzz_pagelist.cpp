// A day's page list: read without harm, and the page names it holds survive a write and a
// second read unchanged.
#include "FuzzSupport.h"
#include "PageListFile.h"

#include <QStringList>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzInitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList names;
    PageListFile::readPageListFile(fuzzInputFile(data, size), &names);
    QStringList pages;
    for (const QString &name : qAsConst(names)) {
        if (PageListFile::isPageName(name))
            pages << name;
    }
    const QByteArray xml = PageListFile::toXml(pages);
    QStringList back;
    if (!PageListFile::readPageListFile(
            fuzzInputFile(reinterpret_cast<const uint8_t *>(xml.constData()), size_t(xml.size())), &back) ||
        back != pages)
        abort();
    return 0;
}
