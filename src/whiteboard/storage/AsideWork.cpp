#include "AsideWork.h"

#include "AtomicFile.h"
#include "BoardFolders.h"
#include "FileTrust.h"
#include "Logger.h"
#include "PageFileNumbers.h"
#include "PageListFile.h"
#include "PictureReader.h"
#include "SaveBoardPageThread.h"
#include "SaveScreenMarkThread.h"
#include "SceneStateFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace {

const QString kMarks = QStringLiteral("ScreenMarks");
const QString kStamp = QStringLiteral("yyyyMMddhhmmss");

void logNotRead(const QString &path, const QString &why)
{
    Logger::s_add(QStringLiteral("held work: %1 not read: %2; it stays where it is").arg(path, why));
}

// The bound of a held file by its kind: a page file, a day's page list, else a picture (a page's
// picture or a copy of one).
qint64 boundOf(const QString &path)
{
    if (path.endsWith(QLatin1String(".xml")))
        return PageFileNumbers::MaxFileBytes;
    return path.endsWith(QLatin1String(".pagelist")) ? PageListFile::maxFileBytes : PictureReader::pagePictureBytes;
}

// Copies from to to atomically; on failure, why in failure.
bool copyBack(const QString &from, const QString &to, WriteFailure *failure)
{
    QByteArray bytes;
    if (!AsideWork::readHeld(from, boundOf(from), &bytes))
        return false;
    int error = 0;
    if (AtomicFile::write(to, bytes, nullptr, &error))
        return true;
    *failure = WriteFailure::of(error, to, bytes.size());
    Logger::s_add(QStringLiteral("held work: %1 not written back to %2: %3").arg(from, to, failure->logText()));
    return false;
}

// The files of page name in folder: its copies of pictures, its picture, its state file last.
QStringList pageFiles(const QDir &folder, const QString &name)
{
    QStringList files;
    for (const QString &file : folder.entryList(QDir::Files | QDir::NoSymLinks)) {
        if (BoardFolders::isPictureCopyName(name, file))
            files << file;
    }
    for (const QString &suffix : {QStringLiteral(".jpg"), QStringLiteral(".xml")}) {
        if (QFileInfo::exists(folder.filePath(name + suffix)))
            files << name + suffix;
    }
    return files;
}

void removeAll(const QDir &folder, const QStringList &files)
{
    for (const QString &file : files)
        QFile::remove(folder.filePath(file));
}

// A page name of day that no file in target and no name in listed has, after name's own number.
QString freeName(const QString &name, const QDir &target, const QStringList &listed)
{
    const QString day = name.left(6);
    for (qint64 id = name.mid(6).toLongLong() + 1; id < std::numeric_limits<int>::max(); ++id) {
        const QString candidate = day + QString::asprintf("%02lld", id);
        if (!listed.contains(candidate) && !QFileInfo::exists(target.filePath(candidate + QStringLiteral(".xml"))) &&
            !QFileInfo::exists(target.filePath(candidate + QStringLiteral(".jpg"))))
            return candidate;
    }
    return QString();
}

struct BringBack
{
    AsideWork::Report report;

    // The page name kept in aside, into target (its day folder) and the day's list.
    bool page(const QDir &aside, const QString &name, const QDir &target, const QString &listPath)
    {
        const QStringList files = pageFiles(aside, name);
        const QString kept = aside.filePath(name + QStringLiteral(".xml"));
        const QFileInfo written(target.filePath(name + QStringLiteral(".xml")));
        QString backAs = name;
        // Nothing of the page is written back while a file of it is beyond its bound.
        for (const QString &file : files) {
            if (!AsideWork::readHeld(aside.filePath(file), boundOf(file), nullptr))
                return false;
        }
        if (!written.exists() || written.lastModified() <= QFileInfo(kept).lastModified()) {
            for (const QString &file : files) {
                if (!copyBack(aside.filePath(file), target.filePath(file), &report.failure))
                    return false;
            }
        } else {
            // Saved again since: the kept page comes back beside it, under a name of its own.
            QStringList listed;
            PageListFile::readPageListFile(listPath, &listed);
            backAs = freeName(name, target, listed);
            SceneState state;
            if (backAs.isEmpty() || !readSceneStateFile(kept, &state))
                return false;
            state.id = backAs.mid(6).toInt();
            int error = 0;
            qint64 bytes = 0;
            const QString picture = aside.filePath(name + QStringLiteral(".jpg"));
            if ((QFileInfo::exists(picture) &&
                 !copyBack(picture, target.filePath(backAs + QStringLiteral(".jpg")), &report.failure)))
                return false;
            if (!writeSceneStateFile(&state, target.filePath(backAs + QStringLiteral(".xml")), &bytes, &error)) {
                report.failure = WriteFailure::of(error, target.path(), bytes);
                QFile::remove(target.filePath(backAs + QStringLiteral(".jpg")));
                return false;
            }
        }
        int error = -1;
        if (!PageListFile::mergePageListFile(listPath, {backAs}, &error) && error != -1) {
            report.failure = WriteFailure::of(error, listPath, 0);
            return false;
        }
        removeAll(aside, files);
        if (backAs == name)
            report.pages << name;
        else
            report.renamed << qMakePair(name, backAs);
        Logger::s_add(QStringLiteral("held work: page %1 brought back from %2%3")
                          .arg(name, aside.path(), backAs == name ? QString() : QStringLiteral(" as page ") + backAs));
        return true;
    }

    // The day list kept in aside: in place of the list when that is older, else its names merged.
    bool list(const QDir &aside, const QString &file, const QString &listPath)
    {
        const QFileInfo kept(aside.filePath(file));
        const QFileInfo written(listPath);
        if (!written.exists() || written.lastModified() <= kept.lastModified()) {
            if (!copyBack(kept.filePath(), listPath, &report.failure))
                return false;
        } else {
            QStringList names;
            int error = -1;
            if (!PageListFile::readPageListFile(kept.filePath(), &names) ||
                (!PageListFile::mergePageListFile(listPath, names, &error) && error != -1)) {
                report.failure = WriteFailure::of(error, listPath, 0);
                return false;
            }
        }
        QFile::remove(kept.filePath());
        report.lists << file;
        Logger::s_add(QStringLiteral("held work: page list %1 brought back from %2").arg(file, aside.path()));
        return true;
    }

    // A screen mark kept in aside, saved again as marks are.
    bool mark(const QDir &aside, const QString &stamp)
    {
        const QString markFile = stamp + QStringLiteral("_mark.png");
        const QString boardFile = stamp + QStringLiteral("_board.png");
        // Each picture is decoded only when the picture reader takes it; it stays aside otherwise.
        auto read = [&aside](const QString &file, QImage *image) {
            QString why;
            *image = PictureReader::readFile(aside.filePath(file), FileTrust::RefuseLinks,
                                             PictureReader::pagePictureBytes, nullptr, &why);
            if (image->isNull())
                logNotRead(aside.filePath(file), why);
            return !image->isNull();
        };
        QImage mark;
        QImage board;
        if (!read(markFile, &mark) || (QFileInfo::exists(aside.filePath(boardFile)) && !read(boardFile, &board)))
            return false;
        QString path;
        WriteFailure failure;
        if (!SaveScreenMarkThread::writeMark(mark, board, QDateTime::fromString(stamp, kStamp), &path, &failure)) {
            if (failure.isFailure())
                report.failure = failure;
            return false;
        }
        removeAll(aside, {markFile, boardFile});
        ++report.marks;
        Logger::s_add(QStringLiteral("held work: screen mark %1 brought back from %2 to %3").arg(stamp, aside.path(), path));
        return true;
    }

    // Everything of one day folder kept aside; true when all of it is back.
    bool day(const QDir &aside, const QDate &date)
    {
        bool all = true;
        const QDir target = BoardFolders::getContentDirByDate(date);
        const QString listName = date.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".pagelist");
        const QString listPath = target.filePath(listName);
        if (QFileInfo::exists(aside.filePath(listName)))
            all = list(aside, listName, listPath) && all;
        for (const QString &file : aside.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::NoSymLinks, QDir::Name)) {
            const QString name = QFileInfo(file).completeBaseName();
            if (PageListFile::isPageName(name) && name.left(6) == date.toString(QStringLiteral("yyMMdd")))
                all = page(aside, name, target, listPath) && all;
        }
        const QDir marks(aside.filePath(kMarks));
        static const QRegularExpression markName(QStringLiteral("^(\\d{14})_mark\\.png$"));
        for (const QString &file : marks.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
            const QRegularExpressionMatch m = markName.match(file);
            if (m.hasMatch() && QDateTime::fromString(m.captured(1), kStamp).isValid())
                all = mark(marks, m.captured(1)) && all;
        }
        QDir(aside).rmdir(kMarks);
        return all;
    }
};

} // namespace

QString AsideWork::folderIn(const QString &asideFolder)
{
    const QString root = BoardFolders::getRootDir().absolutePath();
    const QString canonical = QFileInfo(root).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? root : canonical),
                                                     QCryptographicHash::Sha256)
                                .toHex();
    return QDir(asideFolder).filePath(QString::fromLatin1(hash.left(16)));
}

QString AsideWork::relativePath(const QString &path)
{
    const QString relative = BoardFolders::getRootDir().relativeFilePath(QFileInfo(path).absoluteFilePath());
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1String("..")))
        return QString();
    return relative;
}

bool AsideWork::keepPage(const BoardPageSnapshot &s, const QDir &root)
{
    const QString image = relativePath(s.imageFilePath);
    const QString state = relativePath(s.stateFilePath);
    if (image.isEmpty() || state.isEmpty() || !root.mkpath(QFileInfo(root.filePath(state)).path()))
        return false;
    BoardPageSnapshot aside = s;
    aside.imageFilePath = root.filePath(image);
    aside.stateFilePath = root.filePath(state);
    aside.saveMutex = BoardPageSnapshot::saveMutexFor(aside.imageFilePath);
    aside.seq = 0;
    if (SaveBoardPageThread::writeFiles(aside).saved)
        return true;
    const QDir folder = QFileInfo(aside.stateFilePath).dir();
    removeAll(folder, pageFiles(folder, s.pageName));
    return false;
}

bool AsideWork::keepMark(const QImage &mark, const QImage &board, const QDateTime &time, const QDir &root)
{
    const QString folder = time.date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('/') + kMarks;
    if (mark.isNull() || !root.mkpath(folder))
        return false;
    const QDir marks(root.filePath(folder));
    const QString stamp = time.toString(kStamp);
    if (SaveBoardPageThread::writePicture(mark, marks.filePath(stamp + QStringLiteral("_mark.png")), "PNG") &&
        (board.isNull() ||
         SaveBoardPageThread::writePicture(board, marks.filePath(stamp + QStringLiteral("_board.png")), "PNG")))
        return true;
    removeAll(marks, {stamp + QStringLiteral("_mark.png"), stamp + QStringLiteral("_board.png")});
    return false;
}

bool AsideWork::readHeld(const QString &path, qint64 maxBytes, QByteArray *bytes)
{
    QFile file(path);
    QString why;
    if (!FileTrust::openRegularFile(file, FileTrust::RefuseLinks, &why)) {
        logNotRead(path, why);
        return false;
    }
    if (file.size() > maxBytes) {
        logNotRead(path, QStringLiteral("it holds %1 bytes, more than %2").arg(file.size()).arg(maxBytes));
        return false;
    }
    // A file that grows meanwhile is not read beyond the bound.
    if (bytes)
        *bytes = file.read(qMin(file.size(), maxBytes));
    return true;
}

AsideWork::Report AsideWork::bringBack(const QStringList &asideFolders)
{
    BringBack back;
    static const QRegularExpression dayName(QStringLiteral("^\\d{8}$"));
    for (const QString &asideFolder : asideFolders) {
        const QString folder = folderIn(asideFolder);
        if (!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink())
            continue;
        const QDir aside(folder);
        bool all = true;
        bool any = false;
        for (const QString &name : aside.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
            const QDate date = QDate::fromString(name, QStringLiteral("yyyyMMdd"));
            if (!dayName.match(name).hasMatch() || !date.isValid())
                continue;
            any = true;
            all = back.day(QDir(aside.filePath(name)), date) && all;
            aside.rmdir(name);
        }
        if (any)
            back.report.from << folder;
        if (!all)
            back.report.left << folder;
        if (aside.isEmpty())
            QDir().rmdir(folder);
        QDir().rmdir(asideFolder);
    }
    return back.report;
}
