#include "AsideWork.h"

#include "AtomicFile.h"
#include "BoardFolders.h"
#include "FileTrust.h"
#include "Logger.h"
#include "LoginUser.h"
#include "PageFileNumbers.h"
#include "PageListFile.h"
#include "PageUploadQueue.h"
#include "PageUploadRecord.h"
#include "PictureReader.h"
#include "SaveBoardPageThread.h"
#include "SaveScreenMarkThread.h"
#include "SceneStateFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <limits>

namespace {

const QString kMarks = QStringLiteral("ScreenMarks");
const QString kStamp = QStringLiteral("yyyyMMddhhmmss");
// The upload record kept beside a page ("<page>.upload") and a mark ("<time>_mark.upload").
const QString kRecord = QStringLiteral(".upload");
const QString kMarkRecord = QStringLiteral("_mark.upload");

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
    if (path.endsWith(kRecord))
        return AsideWork::maxRecordBytes;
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

// Writes the upload record r kept at path; on failure, why in failure.
bool keepRecord(const PageUploadRecord &r, const QString &path, WriteFailure *failure)
{
    const QByteArray bytes = r.toBytes();
    int error = 0;
    if (AtomicFile::write(path, bytes, nullptr, &error))
        return true;
    if (failure)
        *failure = WriteFailure::of(error, path, bytes.size());
    return false;
}

// Who saved the work whose upload record was kept at path, and when (*time is left as it is
// when the record does not say); kept without a record, the user logged in now (none when
// nobody is, as a save made then). False when a record is there that is not read (beyond its
// bound, a link): the work then stays aside, as with its other files.
bool savedBy(const QString &path, QString *unionId, QDateTime *time)
{
    *unionId = LoginUser::getUserLoginWXId();
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    QByteArray bytes;
    if (!AsideWork::readHeld(path, AsideWork::maxRecordBytes, &bytes))
        return false;
    if (PageUploadRecord::measure(bytes.constData(), bytes.size(), false) != bytes.size()) {
        Logger::s_add(
            QStringLiteral("held work: %1 holds no upload record, its work is uploaded as saved now").arg(path));
        return true;
    }
    const PageUploadRecord r = PageUploadRecord::fromBytes(bytes);
    *unionId = r.unionId;
    const QDateTime created = QDateTime::fromString(r.createTime, kStamp);
    if (created.isValid())
        *time = created;
    return true;
}

// The upload of work brought back waits in the queue, as a save leaves what cannot go now.
void queueUpload(const PageUploadRecord &r)
{
    PageUploadQueue::put(r);
    Logger::s_add(QStringLiteral("held work: upload of %1 waits in the page upload queue").arg(r.workName()));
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

    // The page name kept in aside, into target (the folder of date) and the day's list.
    bool page(const QDir &aside, const QString &name, const QDate &date, const QDir &target, const QString &listPath)
    {
        const QStringList files = pageFiles(aside, name);
        const QString record = name + kRecord;
        const QString kept = aside.filePath(name + QStringLiteral(".xml"));
        const QFileInfo written(target.filePath(name + QStringLiteral(".xml")));
        QString backAs = name;
        // Nothing of the page is written back while a file of it is beyond its bound.
        for (const QString &file : files) {
            if (!AsideWork::readHeld(aside.filePath(file), boundOf(file), nullptr))
                return false;
        }
        QString unionId;
        QDateTime created;
        if (!savedBy(aside.filePath(record), &unionId, &created))
            return false;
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
        // Its upload goes as the save's would have, under the name it has now.
        BoardPageSnapshot back;
        back.imageFilePath = target.filePath(backAs + QStringLiteral(".jpg"));
        back.stateFilePath = target.filePath(backAs + QStringLiteral(".xml"));
        back.imageKey = BoardFolders::pageImageKey(date, backAs);
        back.stateKey = BoardFolders::stateKeyFor(back.imageKey);
        back.createTime = created;
        SceneState state;
        if (!back.createTime.isValid() && readSceneStateFile(back.stateFilePath, &state))
            back.createTime = state.createTime;
        if (!back.createTime.isValid())
            back.createTime = QDateTime(date, QTime(0, 0));
        // A page without a picture has nothing to upload, as when it is saved.
        if (QFileInfo::exists(back.imageFilePath))
            queueUpload(PageUploadRecord::page(back, unionId));
        removeAll(aside, files + QStringList{record});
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
        const QString record = stamp + kMarkRecord;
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
        QString unionId;
        QDateTime created;
        if (!savedBy(aside.filePath(record), &unionId, &created))
            return false;
        QString path;
        WriteFailure failure;
        const QDateTime time = QDateTime::fromString(stamp, kStamp);
        if (!SaveScreenMarkThread::writeMark(mark, board, time, &path, &failure)) {
            if (failure.isFailure())
                report.failure = failure;
            return false;
        }
        queueUpload(PageUploadRecord::mark(
            path, SaveScreenMarkThread::markObjectKey(time.date(), QFileInfo(path).fileName()), time, unionId));
        removeAll(aside, {markFile, boardFile, record});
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
                all = page(aside, name, date, target, listPath) && all;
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

bool AsideWork::keepPage(const BoardPageSnapshot &s, const QDir &root, const QString &unionId, WriteFailure *failure)
{
    const QString image = relativePath(s.imageFilePath);
    const QString state = relativePath(s.stateFilePath);
    if (image.isEmpty() || state.isEmpty())
        return false;
    const QString folderPath = QFileInfo(root.filePath(state)).path();
    errno = 0;
    if (!root.mkpath(folderPath)) {
        if (failure)
            *failure = WriteFailure::of(errno, folderPath, 0);
        return false;
    }
    BoardPageSnapshot aside = s;
    aside.imageFilePath = root.filePath(image);
    aside.stateFilePath = root.filePath(state);
    aside.saveMutex = BoardPageSnapshot::saveMutexFor(aside.imageFilePath);
    aside.seq = 0;
    const QDir folder = QFileInfo(aside.stateFilePath).dir();
    const QString record = folder.filePath(s.pageName + kRecord);
    const SaveBoardPageThread::Files files = SaveBoardPageThread::writeFiles(aside);
    if (files.saved && keepRecord(PageUploadRecord::page(s, unionId), record, failure))
        return true;
    if (failure && files.failure.isFailure())
        *failure = files.failure;
    removeAll(folder, pageFiles(folder, s.pageName));
    QFile::remove(record);
    return false;
}

bool AsideWork::keepMark(const QImage &mark, const QImage &board, const QDateTime &time, const QDir &root,
                         const QString &unionId, WriteFailure *failure)
{
    const QString folder = time.date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('/') + kMarks;
    if (mark.isNull())
        return false;
    errno = 0;
    if (!root.mkpath(folder)) {
        if (failure)
            *failure = WriteFailure::of(errno, root.filePath(folder), 0);
        return false;
    }
    const QDir marks(root.filePath(folder));
    const QString stamp = time.toString(kStamp);
    const QStringList files{stamp + QStringLiteral("_mark.png"), stamp + QStringLiteral("_board.png"),
                            stamp + kMarkRecord};
    // Each picture written, with why when it is not.
    auto write = [&marks, failure](const QImage &picture, const QString &file) {
        qint64 bytes = 0;
        int error = 0;
        if (SaveBoardPageThread::writePicture(picture, marks.filePath(file), "PNG", &bytes, &error))
            return true;
        if (failure)
            *failure = WriteFailure::of(error, marks.filePath(file), bytes);
        return false;
    };
    if (write(mark, files.at(0)) && (board.isNull() || write(board, files.at(1))) &&
        keepRecord(PageUploadRecord::mark(marks.filePath(files.at(0)), QString(), time, unionId),
                   marks.filePath(files.at(2)), failure))
        return true;
    removeAll(marks, files);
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
