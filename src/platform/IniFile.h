#pragma once
// INI files with the Windows private-profile semantics.
//
// Sections and keys are found without regard to case; the first occurrence
// wins; a missing file, section or key gives the default; section names are
// plain text between brackets (so "HOST|USER" works); values are trimmed, one
// pair of surrounding quotes (" or ') is removed, and a value is cut at 1023
// characters. Lines starting with ";" are comments. Files are read as an
// editor may have saved them (Windows-1252, or UTF-8 with or without its
// byte-order mark: fromLegacyText) and are written Windows-1252 with CR LF
// line ends. What the eye does not see is no part of a name: byte-order marks,
// zero-width and other format characters are left out of section and key
// names, any blank counts as a space, and values lose those around them. A
// switch that must read safely however the file was edited asks for every
// value of its key (values, sectionCount) and for the lines that name it
// where it cannot be read (strayMentions).
#include <QString>
#include <QStringList>

namespace platform {

// The longest value a read gives back (the reader's buffer holds 1024 bytes).
constexpr int kIniMaxValue = 1023;

// Path of an INI file: a bare file name ("TQ300xm.INI") is found in the program
// folder without regard to case; a path is used as given.
QString iniPath(const QString &file);

// The key's value, or defaultValue (trailing blanks removed, cut at 1023) when
// the file, the section or the key is missing.
QString iniRead(const QString &file, const QString &section, const QString &key,
                const QString &defaultValue = QString());
// Writes or replaces one key (the section is added at the end when missing,
// the file created when missing). False when the file cannot be written or
// the section or key is blank.
bool iniWrite(const QString &file, const QString &section, const QString &key, const QString &value);

// One INI file held in memory; the free functions above use it.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString &path) { load(path); }
    // Reads the file; false (and an empty file) when it cannot be read.
    bool load(const QString &path);
    // Writes the file back, Windows-1252 with CR LF.
    bool save(const QString &path) const;
    bool save() const { return save(m_path); }
    QString path() const { return m_path; }

    bool hasKey(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    // Every value of the key, in file order, in every section of that name
    // (a section or key written twice gives each of its values).
    QStringList values(const QString &section, const QString &key) const;
    // How many times a section of that name appears.
    int sectionCount(const QString &section) const;
    // The lines (as read, comments left out) that name `key` (blanks inside
    // it or not) but that the
    // reader does not take as that key of a section of that name: the key
    // before any section or in another one, a line without "=", a header
    // holding it. A switch that closes a door counts them as closing it.
    QStringList strayMentions(const QString &section, const QString &key) const;
    // Section names and key names in file order (first spelling of each).
    QStringList sections() const;
    QStringList keys(const QString &section) const;

private:
    int findSection(const QString &section) const;          // index of the header line, or -1
    int findKey(int sectionLine, const QString &key) const; // index of the key line, or -1
    int sectionEnd(int sectionLine) const;                  // first line after the section
    QString m_path;
    QStringList m_lines;
};

} // namespace platform
