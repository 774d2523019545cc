#pragma once

#include <functional>

#include <QDate>
#include <QString>
#include <QTime>

// The paths of received files: the default patterns, the file-name template
// of the start option file, and the rule that no existing file is ever
// overwritten (a name already taken gets "_1", "_2", ... before its
// extension). The file system is asked only through the given test, so the
// rules can be run on any table of cases.
class OutputFileNames {
public:
    using Exists = std::function<bool(const QString& path)>;

    // The default pattern of each kind of job.
    enum class Pattern {
        ScanJob,          // folder + "/img_" + stamp + "." + code in lower case
        FeederFile,       // folder + "/img-" + k + "_" + stamp + "." + code in upper case
        FeederMultipage,  // folder + "/img_" + stamp + "." + code in upper case
    };

    // dateTime: the locale's date and time text, taken when the path is built.
    static QString defaultPath(Pattern pattern, const QString& folder, int k, const QString& formatCode,
                               const QString& dateTime, const Exists& exists);

    // The date-time text of default names: every ":" and "/" becomes "-".
    static QString stamp(const QString& dateTime);

    // The next path from a template ("<D>" the date yyyy-MM-dd, "<T>" the time
    // HH-mm-ss, "<#...#>" the file counter, zero-padded to the width of the
    // first such placeholder). The counter starts at 1 and grows after every
    // path from a template that holds one.
    QString templatePath(const QString& fileTemplate, const QString& folder, const QString& formatCode,
                         const QDate& date, const QTime& time, const Exists& exists);

    // path itself when free, else the first free of stem_1.ext, stem_2.ext, ...
    static QString freePath(const QString& path, const Exists& exists);

    // The names of this run of the client: its file counter lives as long as
    // the process.
    static OutputFileNames& process();

    int fileCounter() const { return fileCounter_; }
    void setFileCounter(int counter) { fileCounter_ = counter; }

private:
    int fileCounter_ = 0;
};
