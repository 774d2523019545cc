/*
 * Builds the paths of received files as strings, asking about existing files only through the
 * caller's Exists test. defaultPath and templatePath compose a name and both end in freePath,
 * which appends a number until the test says the name is free; only templatePath uses state, the
 * counter of the process-wide instance.
 */
#include "client/files/OutputFileNames.h"

#include <QRegularExpression>

#include <algorithm>

OutputFileNames& OutputFileNames::process()
{
    static OutputFileNames names;
    return names;
}

QString OutputFileNames::stamp(const QString& dateTime)
{
    QString text = dateTime;
    // For example "a/b c:d" becomes "a-b c-d", so the stamp adds no folder level.
    text.replace(':', '-');
    text.replace('/', '-');
    return text;
}

QString OutputFileNames::defaultPath(Pattern pattern, const QString& folder, int k, const QString& formatCode,
                                     const QString& dateTime, const Exists& exists)
{
    QString path;
    switch (pattern) {
        case Pattern::ScanJob: path = folder + "/img_" + stamp(dateTime) + "." + formatCode.toLower(); break;
        case Pattern::FeederFile:
            path = folder + "/img-" + QString::number(k) + "_" + stamp(dateTime) + "." + formatCode.toUpper();
            break;
        case Pattern::FeederMultipage: path = folder + "/img_" + stamp(dateTime) + "." + formatCode.toUpper(); break;
    }
    return freePath(path, exists);
}

QString OutputFileNames::templatePath(const QString& fileTemplate, const QString& folder, const QString& formatCode,
                                      const QDate& date, const QTime& time, const Exists& exists)
{
    // A counter of 0, the start value or one set so, is taken as 1.
    if (fileCounter_ == 0) fileCounter_ = 1;

    static const QRegularExpression kNumber("<#+>");
    QString name = fileTemplate;
    const QRegularExpressionMatch first = kNumber.match(name);
    if (first.hasMatch()) {
        const qsizetype width = first.capturedLength() - 2;
        const QString digits = QString::number(fileCounter_);
        // Every placeholder gets the same digits, padded to the first one's width: "<###>" with
        // counter 7 gives "007", while 1234 stays "1234" because the padding never goes below
        // zero.
        name.replace(kNumber, QString(std::max<qsizetype>(0, width - digits.size()), '0') + digits);
    }
    name.replace("<D>", date.toString("yyyy-MM-dd"));
    name.replace("<T>", time.toString("HH-mm-ss"));

    // Blanks and control characters around the folder text do not count.
    qsizetype begin = 0, end = folder.size();
    while (begin < end && folder.at(begin) <= QChar(' ')) ++begin;
    while (end > begin && folder.at(end - 1) <= QChar(' ')) --end;
    QString base = folder.mid(begin, end - begin);
    if (!base.endsWith('/')) base += '/';

    const QString path = base + name + "." + formatCode.toLower();
    // Templates without a counter leave it alone; their names then differ only through freePath.
    if (first.hasMatch()) ++fileCounter_;
    return freePath(path, exists);
}

QString OutputFileNames::freePath(const QString& path, const Exists& exists)
{
    if (!exists(path)) return path;
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype slash = path.lastIndexOf('/');
    // A dot in a folder name is not an extension: a taken "/d.x/img" gives "/d.x/img_1", while a
    // taken "/d/img.tif" gives "/d/img_1.tif".
    const bool hasExtension = dot > slash;
    const QString stem = hasExtension ? path.left(dot) : path;
    const QString extension = hasExtension ? path.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = stem + "_" + QString::number(n) + extension;
        if (!exists(candidate)) return candidate;
    }
}
