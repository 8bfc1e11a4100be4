#pragma once
// The arithmetic of a statement as expression trees: every operand
// expression of a rewritten statement is parsed with SQL Server's precedence
// and associativity (unary signs, then * / %, then + - & | ^), the number or
// text kind of each node is decided where the operands tell it, and the tree
// is written back as SQLite text: "+" of two numbers stays "+", of two texts
// becomes "||", and of anything else rp_plus(a, b) (adds numbers, joins texts
// at run time). Operators SQLite ranks differently from the server get the
// parentheses that keep the server's order. Comparisons, NOT, AND and OR bind
// more loosely than all of these in both engines, so they stay where they are
// between the trees; parentheses, calls, CASE blocks and subqueries are
// written level by level. The cost is linear in the tokens.
#include "SqlDialect.h"

#include <QSet>
#include <QString>
#include <QVector>

namespace sqldialect {

// The tokens of one rewritten statement written as SQLite text, with every
// arithmetic expression written from its tree.
QString writeArithmetic(const QVector<Token> &tokens);

// The deepest nesting of parentheses and CASE blocks of the tokens.
int nestingDepth(const QVector<Token> &tokens);

// Words that are never an operand: clause and statement words (upper case).
const QSet<QString> &clauseWords();

} // namespace sqldialect
