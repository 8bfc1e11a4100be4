// A condition that compares amounts of a statistics view, worked out on the
// decimals the report prints them from: the database holds the amounts as
// doubles and their sums carry the rounding of the operations that made them
// (7 * 1,10 is 7.700000000000001, 0,1 + 0,2 units 0.30000000000000004), so
// a comparison of doubles lets an amount printed 7,70 fail "<= 7,70". Each
// amount is read in whole ten-thousandths as the grouping reads it (the
// connection's function, ReportConnection::amountUnitsFunction), and the
// comparison becomes one of whole numbers: its two sides moved to one, a
// sum of the amounts each times a whole number, and a whole number, whose
// sign the connection works out exactly (amountSignFunction), against 0; a
// quotient of two such sums (a percentage) by the sign of the one times the
// other's. The numbers of the formula count as written (Node::typed):
// 900000000000000.82 as a double is 900000000000000.875.
#include "ReportBuilder.h"

#include "ReportBuilderParts.h"

#include <QLocale>
#include <QMap>
#include <cmath>
#include <limits>
#include <numeric>

namespace reportengine {

using namespace builderparts;

namespace exactamounts {

// Past this a form is left to the comparison of doubles: every whole number
// of a form fits 64 bits, as the SQL written holds them (qint64), so no
// product of two of them, nor a sum of two such products, leaves 128 bits.
constexpr __int128 kLargest = std::numeric_limits<qint64>::max();

// An exact fraction, den > 0, in lowest terms; invalid past kLargest.
struct Fraction {
    __int128 num = 0, den = 1;
    bool valid = true;
    static Fraction of(__int128 n, __int128 d)
    {
        if (d == 0 || n < -kLargest * kLargest || n > kLargest * kLargest || d < -kLargest * kLargest
            || d > kLargest * kLargest)
            return invalid();
        Fraction f;
        if (d < 0) {
            n = -n;
            d = -d;
        }
        const __int128 g = gcd(n < 0 ? -n : n, d);
        f.num = g > 1 ? n / g : n;
        f.den = g > 1 ? d / g : d;
        f.valid = f.num <= kLargest && f.num >= -kLargest && f.den <= kLargest;
        return f;
    }
    static Fraction invalid()
    {
        Fraction f;
        f.valid = false;
        return f;
    }
    static __int128 gcd(__int128 a, __int128 b)
    {
        while (b != 0) {
            const __int128 t = a % b;
            a = b;
            b = t;
        }
        return a == 0 ? 1 : a;
    }
    // Of two valid fractions (each number within kLargest) every product
    // and the sum of two stay below 2^127; the checks keep it so whatever
    // reaches them.
    Fraction operator+(const Fraction &o) const
    {
        __int128 a = 0, b = 0, n = 0, d = 0;
        if (!valid || !o.valid || __builtin_mul_overflow(num, o.den, &a) || __builtin_mul_overflow(o.num, den, &b)
            || __builtin_add_overflow(a, b, &n) || __builtin_mul_overflow(den, o.den, &d))
            return invalid();
        return of(n, d);
    }
    Fraction operator*(const Fraction &o) const
    {
        __int128 n = 0, d = 0;
        if (!valid || !o.valid || __builtin_mul_overflow(num, o.num, &n) || __builtin_mul_overflow(den, o.den, &d))
            return invalid();
        return of(n, d);
    }
    Fraction operator-() const { return valid ? of(-num, den) : invalid(); }
    Fraction inverse() const { return valid && num != 0 ? of(den, num) : invalid(); }
    bool operator==(const Fraction &) const = default;
    bool isZero() const { return valid && num == 0; }
};

// A decimal as written ("900000000000000.82", "-1.5e-05"), exactly, as a
// fraction; invalid when it is none or leaves kLargest.
Fraction decimalOf(const QString &text)
{
    const QString mantissa = text.section(QLatin1Char('e'), 0, 0, QString::SectionCaseInsensitiveSeps);
    bool exponentOk = true;
    const int exponent = text.contains(QLatin1Char('e'), Qt::CaseInsensitive)
        ? text.section(QLatin1Char('e'), 1, 1, QString::SectionCaseInsensitiveSeps).toInt(&exponentOk)
        : 0;
    const bool negative = mantissa.startsWith(QLatin1Char('-'));
    QString whole = mantissa.section(QLatin1Char('.'), 0, 0), fraction = mantissa.section(QLatin1Char('.'), 1);
    if (negative || whole.startsWith(QLatin1Char('+')))
        whole.remove(0, 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    const QString digits = whole + fraction;
    if (!exponentOk || digits.isEmpty() || mantissa.count(QLatin1Char('.')) > 1)
        return Fraction::invalid();
    __int128 n = 0;
    for (const QChar c : digits)
        if (!c.isDigit() || __builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, c.digitValue(), &n))
            return Fraction::invalid();
    const int places = int(fraction.size()) - exponent;
    if (places < -36 || places > 36)
        return Fraction::invalid();
    __int128 ten = 1;
    for (int i = 0; i < std::abs(places); ++i)
        ten *= 10;
    if (places < 0 && __builtin_mul_overflow(n, ten, &n))
        return Fraction::invalid();
    return Fraction::of(negative ? -n : n, places > 0 ? ten : 1);
}

// The decimal a number worked out as a double stands for (its shortest
// digits: 910.06, never 910.05999999999995), as a fraction.
Fraction decimalOf(double d)
{
    return std::isfinite(d) ? decimalOf(QString::number(d, 'g', QLocale::FloatingPointShortest)) : Fraction::invalid();
}

// A sum of the view's amounts each times a fraction (the amounts by the SQL
// of their field), plus a fraction.
struct Sum {
    QMap<QString, Fraction> amounts;
    Fraction constant;
    bool valid() const
    {
        return constant.valid
            && std::all_of(amounts.cbegin(), amounts.cend(), [](const Fraction &f) { return f.valid; });
    }
    Sum scaled(const Fraction &k) const
    {
        Sum out;
        for (auto it = amounts.cbegin(); it != amounts.cend(); ++it)
            if (const Fraction f = it.value() * k; !f.isZero())
                out.amounts.insert(it.key(), f);
        out.constant = constant * k;
        return out;
    }
    Sum plus(const Sum &o) const
    {
        Sum out = *this;
        for (auto it = o.amounts.cbegin(); it != o.amounts.cend(); ++it) {
            const Fraction f = out.amounts.value(it.key(), Fraction()) + it.value();
            if (f.isZero())
                out.amounts.remove(it.key());
            else
                out.amounts.insert(it.key(), f);
        }
        out.constant = constant + o.constant;
        return out;
    }
    bool isConstant() const { return amounts.isEmpty(); }
    bool operator==(const Sum &o) const { return amounts == o.amounts && constant == o.constant; }
};

} // namespace exactamounts

using exactamounts::Fraction;
using exactamounts::Sum;

// A sum of the view's amounts (exactamounts::Sum), or the quotient of two.
struct ReportBuilder::AmountForm {
    Sum num;
    Sum den; // a quotient's divisor; a plain sum: the constant 1
    bool quotient = false;
    bool ok = true;

    static AmountForm failed()
    {
        AmountForm f;
        f.ok = false;
        return f;
    }
    static AmountForm constant(const Fraction &c)
    {
        AmountForm f;
        f.num.constant = c;
        f.den.constant = Fraction::of(1, 1);
        f.ok = c.valid;
        return f;
    }
    bool isConstant() const { return ok && !quotient && num.isConstant(); }
    AmountForm scaled(const Fraction &k) const
    {
        AmountForm f = *this;
        f.num = num.scaled(k);
        f.ok = ok && f.num.valid();
        return f;
    }
    // a + b, where a quotient adds only a constant or a quotient of the same
    // divisor
    AmountForm plus(const AmountForm &o) const
    {
        if (!ok || !o.ok)
            return failed();
        AmountForm f = *this;
        if (!quotient && !o.quotient) {
            f.num = num.plus(o.num);
        } else if (quotient && o.isConstant()) {
            f.num = num.plus(den.scaled(o.num.constant));
        } else if (o.quotient && isConstant()) {
            f = o;
            f.num = o.num.plus(o.den.scaled(num.constant));
        } else if (quotient && o.quotient && den == o.den) {
            f.num = num.plus(o.num);
        } else {
            return failed();
        }
        f.ok = f.num.valid();
        return f;
    }
};

// The form of an expression of the view's amounts, or a failed one for any
// other expression (a field that is no amount, a product of two amounts, a
// function).
ReportBuilder::AmountForm ReportBuilder::amountForm(const NodePtr &n, int depth)
{
    if (!n || depth > 50)
        return AmountForm::failed();
    QStringList fields;
    collectAllFields(n, &fields);
    if (fields.isEmpty())
        return amountConstant(n, depth);
    switch (n->kind) {
    case Node::Field: return amountField(n);
    case Node::FormulaRef: return amountForm(formulaTree(n->name), depth + 1);
    case Node::Unary:
        return n->name == QLatin1String("-") ? amountForm(n->args.value(0), depth + 1).scaled(Fraction::of(-1, 1))
                                             : AmountForm::failed();
    case Node::Call: // a number read as a number
        if (n->args.size() == 1
            && (n->name.compare(QLatin1String("tonumber"), Qt::CaseInsensitive) == 0
                || n->name.compare(QLatin1String("cdbl"), Qt::CaseInsensitive) == 0))
            return amountForm(n->args.at(0), depth + 1);
        return AmountForm::failed();
    case Node::If: {
        QStringList conditionFields;
        collectAllFields(n->args.value(0), &conditionFields);
        FormulaError fe;
        if (!conditionFields.isEmpty())
            return AmountForm::failed();
        const QVariant c = evaluate(n->args.value(0), constantContext(), &fe);
        return fe.isSet() ? AmountForm::failed()
                          : amountForm(truthValue(c) ? n->args.value(1) : n->args.value(2), depth + 1);
    }
    case Node::Binary: return amountOperation(n, depth);
    default: return AmountForm::failed();
    }
}

// A constant: a number as written, exactly (900000000000000.82 is no
// double), as are its sign, its sums, products and quotients and a named
// formula of them; any other (a function, a parameter), or one these leave
// (a quotient by 0, a figure past 64 bits), as the shortest decimal of its
// value.
ReportBuilder::AmountForm ReportBuilder::amountConstant(const NodePtr &n, int depth)
{
    const bool arithmetic = (n->kind == Node::Unary && n->name == QLatin1String("-"))
        || (n->kind == Node::Binary && n->args.size() == 2
            && (n->name == QLatin1String("+") || n->name == QLatin1String("-") || n->name == QLatin1String("*")
                || n->name == QLatin1String("/")));
    AmountForm exact = AmountForm::failed();
    if (n->kind == Node::Literal && !n->typed.isEmpty())
        exact = AmountForm::constant(exactamounts::decimalOf(n->typed));
    else if (n->kind == Node::Unary && arithmetic)
        exact = amountForm(n->args.value(0), depth + 1).scaled(Fraction::of(-1, 1));
    else if (arithmetic)
        exact = amountOperation(n, depth);
    else if (n->kind == Node::FormulaRef)
        exact = amountForm(formulaTree(n->name), depth + 1);
    if (exact.isConstant())
        return exact;
    FormulaError fe;
    const QVariant v = evaluate(n, constantContext(), &fe);
    const bool number =
        v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
    return !fe.isSet() && number ? AmountForm::constant(exactamounts::decimalOf(v.toDouble())) : AmountForm::failed();
}

ReportBuilder::AmountForm ReportBuilder::amountField(const NodePtr &n)
{
    const auto amount = std::find_if(m_stored->sums.cbegin(), m_stored->sums.cend(), [&](const QString &field) {
        return isSourceField(n, field.toLatin1().constData());
    });
    QString sql, alias, message;
    if (amount == m_stored->sums.cend() || !resolveField(n->name, n->field, &sql, &alias, &message))
        return AmountForm::failed();
    AmountForm f = AmountForm::constant(Fraction::of(0, 1));
    f.num.amounts.insert(sql, Fraction::of(1, 1));
    return f;
}

ReportBuilder::AmountForm ReportBuilder::amountOperation(const NodePtr &n, int depth)
{
    if (n->args.size() != 2)
        return AmountForm::failed();
    const AmountForm a = amountForm(n->args.at(0), depth + 1);
    const AmountForm b = amountForm(n->args.at(1), depth + 1);
    if (!a.ok || !b.ok)
        return AmountForm::failed();
    const QString &op = n->name;
    if (op == QLatin1String("+"))
        return a.plus(b);
    if (op == QLatin1String("-"))
        return a.plus(b.scaled(Fraction::of(-1, 1)));
    if (op == QLatin1String("*")) {
        if (b.isConstant())
            return a.scaled(b.num.constant);
        return a.isConstant() ? b.scaled(a.num.constant) : AmountForm::failed();
    }
    if (op != QLatin1String("/"))
        return AmountForm::failed();
    if (b.isConstant()) {
        const Fraction k = b.num.constant;
        return k.isZero() || !k.valid ? AmountForm::failed() : a.scaled(k.inverse());
    }
    if (a.quotient || b.quotient)
        return AmountForm::failed();
    AmountForm q = a;
    q.den = b.num;
    q.quotient = true;
    return q;
}

namespace {

// A sum as whole numbers, for the connection's function of the sign of a
// sum: the amounts in ten-thousandths (`units` of each field) each times a
// whole number, then a whole number, "k1, units(x1), ..., c", the sum times
// the positive `scale` that makes every one whole; false past 64 bits.
bool wholeSum(const Sum &sum, const QString &units, QStringList *terms)
{
    using exactamounts::kLargest;
    __int128 scale = 1;
    bool ok = true;
    const auto widen = [&](const Fraction &f) {
        ok = ok && f.valid && !__builtin_mul_overflow(scale / Fraction::gcd(scale, f.den), f.den, &scale)
            && scale <= kLargest;
    };
    // the constant in ten-thousandths
    const Fraction constant = sum.constant * Fraction::of(10000, 1);
    widen(constant);
    for (const Fraction &f : sum.amounts)
        widen(f);
    const auto whole = [&](const Fraction &f) {
        __int128 v = 0;
        ok = ok && !__builtin_mul_overflow(f.num, scale / f.den, &v) && v <= kLargest && v >= -kLargest;
        return ok ? QString::number(static_cast<qint64>(v)) : QString();
    };
    for (auto it = sum.amounts.cbegin(); ok && it != sum.amounts.cend(); ++it)
        *terms << whole(it.value()) << QStringLiteral("%1(%2)").arg(units, it.key());
    *terms << whole(constant);
    return ok;
}

} // namespace

bool ReportBuilder::exactComparison(const NodePtr &n, SqlText *out)
{
    if (!m_stored || m_amountUnits.isEmpty() || m_amountSign.isEmpty() || n->kind != Node::Binary || n->args.size() != 2
        || !isComparisonOperator(n->name))
        return false;
    // only a comparison that reads an amount (the others, of codes and
    // days, are the most and are left at once)
    QStringList fields;
    collectAllFields(n, &fields);
    const bool readsAmount = std::any_of(fields.cbegin(), fields.cend(), [this](const QString &ref) {
        const QString field = ref.section(QLatin1Char('.'), -1);
        return std::any_of(m_stored->sums.cbegin(), m_stored->sums.cend(),
                           [&](const QString &sum) { return sum.compare(field, Qt::CaseInsensitive) == 0; });
    });
    if (!readsAmount)
        return false;
    // the two sides moved to one: a - b against 0
    const AmountForm a = amountForm(n->args.at(0), 0);
    if (!a.ok)
        return false;
    const AmountForm d = a.plus(amountForm(n->args.at(1), 0).scaled(Fraction::of(-1, 1)));
    if (!d.ok || (d.num.isConstant() && (!d.quotient || d.den.isConstant())))
        return false;
    // each sum's sign worked out by the connection in whole numbers: the
    // database's own arithmetic turns a product or sum past 64 bits into a
    // double, whose rounding could move a sum near 0 to the other side
    QStringList num, den;
    if (!wholeSum(d.num, m_amountUnits, &num) || (d.quotient && !wholeSum(d.den, m_amountUnits, &den)))
        return false;
    const QString sign = QStringLiteral("%1(%2)").arg(m_amountSign);
    const QString op = n->name == QLatin1String("=") ? QStringLiteral("=") : n->name;
    // a quotient: its dividend's sign times its divisor's (none for a
    // divisor of 0, as a division by it gives none)
    const QString side = d.quotient
        ? QStringLiteral("(%1 * NULLIF(%2, 0))")
              .arg(sign.arg(num.join(QStringLiteral(", "))), sign.arg(den.join(QStringLiteral(", "))))
        : sign.arg(num.join(QStringLiteral(", ")));
    out->sql = QStringLiteral("(%1 %2 0)").arg(side, op);
    out->params.clear();
    return true;
}

} // namespace reportengine
