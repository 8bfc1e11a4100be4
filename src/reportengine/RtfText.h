#pragma once
// Rich text (RTF) as the document reports print it: the text of a task or a
// diary entry stored as an RTF document becomes paragraphs of runs, each
// bold, italic or underlined as written. Groups, control words and symbols
// are read; the font, colour and style tables, pictures and the other
// destinations are skipped; "\'xx" is a Windows-1252 byte and "\uN" a
// Unicode character (its fallback characters skipped, "\ucN" honoured).
#include <QString>
#include <QVector>

namespace reportengine {

struct RtfRun {
    QString text; // paragraphs end with '\n'
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const RtfRun &o) const = default;
};

// The text starts (after blanks) with an RTF group ("{\rtf").
bool isRtfText(const QString &text);
// The runs of the text, adjacent runs of the same style joined, without the
// blank lines at the end. A text that is not RTF is one plain run.
QVector<RtfRun> rtfRuns(const QString &text);
// The runs' text without styles.
QString rtfPlainText(const QString &text);

} // namespace reportengine
