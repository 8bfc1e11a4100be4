#pragma once
// Evaluator of command scripts written as JSON.
//
// A script is an array: its texts are copied to the output, its objects are
// commands (each entry: the command's name as key, its arguments as value).
// Built-in commands: "alert", "input", "switch", "set", "get", "if",
// "return"; any other key becomes a marker "<%NAME(arguments)%>" for a later
// stage. Named values ("set"/"get") live as long as the instance.
// Failures raise JSON::RuntimeError to the caller; the nesting count is
// always restored, so the instance stays usable after an error. What a
// script holds at once is bounded: every text the evaluator keeps counts
// (named values and their names, the outputs being joined and the joined
// text, every argument a call keeps while it evaluates the next one: names,
// defaults, the cases and types compared and their lower-case copies); past
// MaxTotalLength, and on any failed allocation, the run ends with error 7
// (out of memory).
#include "JsonValue.h"

#include <QString>

class cStringBuilder;

class cJSONScript {
public:
    // ExecCommand calls in progress beyond which a call answers NestingError.
    static constexpr int MaxNesting = 40;
    // Longest output of one call and longest named value, in characters;
    // longer ones raise error 6 (overflow), so "set"/"get" doubling ends.
    static constexpr qsizetype MaxTextLength = 16 * 1024 * 1024;
    // Characters held at once by the instance's named values and by the
    // outputs and arguments of the calls in progress.
    static constexpr qsizetype MaxTotalLength = 4 * MaxTextLength;
    static QString nestingError() { return QStringLiteral("ERROR: Nesting level exceeded."); }

    // Parses the script and returns its joined output; a script with parse
    // faults shows them (title "Parser Error") and gives the empty text.
    QString Eval(const QString &sJSON);
    // The output of one value.
    QString ExecCommand(const JSON::Value &obj);

    int depth() const { return m_depth; }
    // Characters held now (the named values between calls).
    qsizetype heldLength() const { return m_held; }
    const JSON::Dictionary &namedValues() const { return m_store; }

private:
    QString runEntry(const QString &key, const JSON::Value &value);
    QString argument(const JSON::Dictionary &args, const QString &name);
    QString runSwitch(const JSON::Dictionary &args);
    QString runSet(const JSON::Dictionary &args);
    QString runIf(const JSON::Dictionary &args);
    // The output of an argument in lower case; the argument and its copy
    // count as held while the copy is made.
    QString loweredArgument(const JSON::Dictionary &args, const QString &name);
    static QString markerArguments(const JSON::Value &value);
    QString execute(const JSON::Value &obj);
    // Counts n more characters held; error 7 past MaxTotalLength.
    void hold(qsizetype n);
    void release(qsizetype n) { m_held -= n; }
    class Output;
    class Held;

    JSON::Dictionary m_store;
    int m_depth = 0;
    qsizetype m_held = 0;
};
