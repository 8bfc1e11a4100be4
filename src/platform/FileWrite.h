#pragma once
// The one routine through which the program writes its files. A write is
// whole or it is a failure: a short write or a full disk never leaves a
// partial file behind, and the reason comes back in the operator's words
// ("No hay espacio en el disco para grabar el archivo ...").
#include <QByteArray>
#include <QString>

namespace platform {

enum class FileWriteMode {
    Replace, // the file becomes `bytes` (created when missing)
    Create,  // the file is created with `bytes`; an existing file is left and is a failure
};

// Writes `bytes` to a new file beside `path` (a short name of its own in the
// same folder), flushes it to the disk and renames it over `path`: until the
// rename the old file (or none) stays.
// An existing file keeps its permissions. False, with the reason in *error,
// when any step fails; the new file is then removed.
bool writeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr,
               FileWriteMode mode = FileWriteMode::Replace);
// The same, for a file written a piece at a time (a long report): the new
// file grows beside `path` and replaces it at commit(); a failed write, a
// failed commit or a writer destroyed without commit() leaves the old file
// (or none) and no partial file.
class FileWriter {
public:
    explicit FileWriter(const QString &path, FileWriteMode mode = FileWriteMode::Replace);
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;
    // False once any step failed; later writes do nothing.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // After a failed write (a full disk the operator then freed), cuts the
    // new file back to what the successful writes left and clears the
    // failure, so the same bytes can be written again. False when the file
    // cannot be cut back (the failure stays).
    bool clearFailedWrite();
    // Flushes the new file to the disk and puts it in place.
    bool commit();
    // Whether commit() waits for the disk (true by default). A copy that can
    // be fetched again (a download) skips the wait; it still replaces the old
    // file only whole.
    void setSyncToDisk(bool sync) { m_sync = sync; }
    // The reason of the first failure, in the operator's words.
    QString errorString() const { return m_error; }
    // The system's error number of the first failure (ENOSPC for a full
    // disk); 0 when none.
    int errorNumber() const { return m_errorNumber; }

private:
    bool fail(int errorNumber);
    QString m_path;
    QByteArray m_target, m_temp;
    FileWriteMode m_mode;
    int m_fd = -1;
    bool m_existed = false;
    bool m_sync = true;
    unsigned m_oldMode = 0;
    qint64 m_written = 0;
    QString m_error;
    int m_errorNumber = 0;
};

// Appends `bytes` whole (the file is created when missing); a write that
// stops short is cut back to the file's old end.
bool appendFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// Copies a file through writeFile (the destination replaced whole or left).
bool copyFile(const QString &from, const QString &to, QString *error = nullptr);

// Removes what writers that ended before committing (a killed program) left
// in `folder`: the new files that carry a writer's mark and whose writer no
// longer runs. The mark is the new file's name, which every disk keeps
// (".rpcorvix-<pid>-<start>-<random>.tmp": the process that owns it, by its
// id and its start); only a regular file of this user with such a name, whose
// process has ended and that no writer holds locked, is removed. A file of
// any other name (the operator's) is never removed, nor a running writer's.
// Every write does it in its own folder; the program does it for its folders
// when it starts. A new file has no name until it has its marked one (an
// unnamed file of the folder given its name; on a disk without unnamed files
// it is made by that name), so a writer killed at any step leaves nothing
// this does not remove, and the file put in place carries no mark.
void removeWriteLeftovers(const QString &folder);

// The steps of a write, in order (tests stop a process at each):
enum class FileWriteStep {
    Created, // the new file made (unnamed where the disk allows it)
    Named,   // given its marked name beside the target (at once on a disk without unnamed files)
    Flushed, // its bytes on the disk, before it is put in place
    Placed,  // in place of the target (Create: linked there, its marked name not yet removed)
};
// A function called at each step of every write (null: none); for tests.
using FileWriteStepHook = void (*)(FileWriteStep step);
void setFileWriteStepHook(FileWriteStepHook hook);
// Tests: false makes every write go the way of a disk without unnamed files
// (the new file made by its name); true (the default) restores.
void setFileWriteUnnamedFiles(bool allowed);

// The operator's text for a file that could not be written, from the
// system's error number.
QString fileWriteErrorText(const QString &path, int errorNumber);

} // namespace platform
