#pragma once
// Where the program's files live.
//
// The program folder is the executable's folder, unless the environment
// variable RP_CORVIX_HOME names another one (tests point it at a temporary
// copy). Files the system places there ("TQ300xm.INI", "BASES.TXT",
// "CONSULTAS.QMF", "RPTS_CORVAXIS", "img_menu", ...) are found without regard
// to case.
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

// The program folder, without a trailing "/".
QString programFolder();
// Overrides the program folder for this process (tests); empty restores.
void setProgramFolder(const QString &folder);

// Path of a file or folder inside `folder` whose name matches `name` without
// regard to case; each "/"-separated step of `name` is matched the same way,
// up to the first step that matches nothing. When nothing matches, returns
// folder + "/" + name (the name as given).
QString findNoCase(const QString &folder, const QString &name);
// findNoCase(programFolder(), name)
QString programFile(const QString &name);
// Whether `name`, given where a name inside a folder is expected (a
// database, an included definition), stays inside that folder: not an
// absolute path ("/x", "\\server\x", "C:x") and no ".." step.
bool staysInsideFolder(const QString &name);
// Whether `name` is one name of a folder (a database): staysInsideFolder and
// no folder step ("/" or "\\"), not "." nor "..".
bool isSingleName(const QString &name);
// Whether the file `path`, found inside `folder`, is still inside it once
// every link on the way is followed (a link in the folder that points out of
// it is not). A missing file counts by its nearest folder that exists (so a
// missing file in a missing subfolder is inside, and its opening then says
// it does not exist); a link to nothing is out, and so is a path longer than
// the system allows (pathFitsSystem), refused before it is walked.
bool staysInsideOnDisk(const QString &folder, const QString &path);
// Whether the system can hold `path`: fewer than PATH_MAX bytes in the file
// system's encoding and no step longer than NAME_MAX bytes. findNoCase does
// not walk a path that does not fit (it returns it as given).
bool pathFitsSystem(const QString &path);

// The program's private, persistent folder (error log, send logs); created.
QString privateDataFolder();
// The program's private temporary folder, made by this user with mode 0700:
// <temp>/Rp_Corvix-<user id>, unless something that is not a folder of this
// user's stands there (a link, a file, another user's folder: anyone can make
// that name first in the shared temporary folder), and then <private data
// folder>/tmp. Either is taken only when every folder on its way (links
// followed) belongs to this user or to the administrator and no other user
// can write it, unless it is sticky (as the shared temporary folder is). A folder of ours found open to others is not trusted (anyone
// may have put something in it): it is set aside, removed without following
// anything in it, and made anew. Nothing when neither can be had: *error
// then gets the operator's message ("No se puede usar la carpeta temporal
// privada <ruta>: <motivo>." ...). Never an empty path.
[[nodiscard]] std::optional<QString> privateTempFolder(QString *error = nullptr);
// This run's own folder inside it (created at first use, mode 0700), removed
// with what it holds when the program ends. Nothing, with the reason in
// *error, when there is no private folder.
[[nodiscard]] std::optional<QString> runTempFolder(QString *error = nullptr);
// Removes this run's folder now (the program's end does it too).
void removeRunTempFolder();
// Removes `path` and, when it is a folder, everything in it, without ever
// following a link: a link is removed as a link, a folder is walked through
// descriptors opened without following links, and a disk mounted inside is
// left. False when something could not be removed (it stays).
bool removeTree(const QString &path);

// The names in the folder open as `folderFd` ("." and ".." left out; none
// when it cannot be read). The descriptor stays open.
QList<QByteArray> namesInFolder(int folderFd);

// "dir" with exactly one trailing "/" (empty stays empty).
QString withTrailingSlash(const QString &dir);

} // namespace platform
