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

// The whole numbers of the SQL written are held in 64 bits (qint64): a
// form that needs larger ones is left to the comparison of doubles.
constexpr __int128 kLargest = std::numeric_limits<qint64>::max();
// A fraction's numbers: up to 2^100, so that a number typed with more
// decimals than an amount holds (899999999999998.79999) is still exact;
// every operation checks that its products and sums stay within 128 bits.
constexpr __int128 kLargestTerm = static_cast<__int128>(1) << 100;

// An exact fraction, den > 0, in lowest terms; invalid past kLargestTerm.
struct Fraction {
    __int128 num = 0, den = 1;
    bool valid = true;
    static Fraction of(__int128 n, __int128 d)
    {
        constexpr __int128 kMost = std::numeric_limits<__int128>::max();
        if (d == 0 || n < -kMost || d < -kMost) // negated below
            return invalid();
        Fraction f;
        if (d < 0) {
            n = -n;
            d = -d;
        }
        const __int128 g = gcd(n < 0 ? -n : n, d);
        f.num = g > 1 ? n / g : n;
        f.den = g > 1 ? d / g : d;
        f.valid = f.num <= kLargestTerm && f.num >= -kLargestTerm && f.den <= kLargestTerm;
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
    // Products and sums past 128 bits make the result invalid.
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
// fraction; invalid when it is none or leaves kLargestTerm.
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

// The sign of a sum as the connection's function `sign` works it out in
// whole numbers: the amounts in ten-thousandths (`units` of each field)
// each times a whole number, then a whole number, "k1, units(x1), ..., c",
// the sum times the positive scale that makes every one whole. Where the
// constant would then leave 64 bits (a number typed with five decimals near
// 9 * 10^14), the amounts' whole sum S beside the constant's floor: S + c,
// c no whole number, is above 0 exactly when S + floor(c) >= 0 (amounts
// read as whole ten-thousandths; those read as a quotient are compared in
// doubles anyway). Empty past 64 bits.
QString signSql(const Sum &sum, const QString &units, const QString &sign)
{
    using exactamounts::kLargest;
    const auto lcm = [](__int128 scale, const Fraction &f, bool *ok) {
        *ok = *ok && f.valid && !__builtin_mul_overflow(scale / Fraction::gcd(scale, f.den), f.den, &scale)
            && scale <= kLargest;
        return scale;
    };
    const auto whole = [](const Fraction &f, __int128 scale, bool *ok) {
        __int128 v = 0;
        *ok = *ok && f.valid && !__builtin_mul_overflow(f.num, scale / f.den, &v) && v <= kLargest && v >= -kLargest;
        return QString::number(static_cast<qint64>(v));
    };
    const auto amounts = [&](__int128 scale, bool *ok) {
        QStringList terms;
        for (auto it = sum.amounts.cbegin(); it != sum.amounts.cend(); ++it)
            terms << whole(it.value(), scale, ok) << QStringLiteral("%1(%2)").arg(units, it.key());
        return terms;
    };
    bool ok = true;
    __int128 scale = 1;
    for (const Fraction &f : sum.amounts)
        scale = lcm(scale, f, &ok);
    // the constant in ten-thousandths
    const Fraction constant = sum.constant * Fraction::of(10000, 1);
    bool scaled = ok;
    const __int128 withConstant = lcm(scale, constant, &scaled);
    QStringList terms = amounts(scaled ? withConstant : scale, scaled ? &scaled : &ok);
    if (scaled) {
        terms << whole(constant, withConstant, &scaled);
        if (scaled)
            return QStringLiteral("%1(%2)").arg(sign, terms.join(QStringLiteral(", ")));
        terms = amounts(scale, &ok);
    }
    const Fraction c = constant * Fraction::of(scale, 1);
    if (!ok || !c.valid || c.den == 1)
        return QString();
    const __int128 floor = c.num / c.den - (c.num < 0 ? 1 : 0); // c.den > 1: no whole number
    if (floor > kLargest || floor < -kLargest)
        return QString();
    terms << QString::number(static_cast<qint64>(floor));
    return QStringLiteral("(2 * (%1(%2) >= 0) - 1)").arg(sign, terms.join(QStringLiteral(", ")));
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
    const QString num = signSql(d.num, m_amountUnits, m_amountSign);
    const QString den = d.quotient ? signSql(d.den, m_amountUnits, m_amountSign) : QString();
    if (num.isEmpty() || (d.quotient && den.isEmpty()))
        return false;
    const QString op = n->name == QLatin1String("=") ? QStringLiteral("=") : n->name;
    // a quotient: its dividend's sign times its divisor's (none for a
    // divisor of 0, as a division by it gives none)
    const QString side = d.quotient ? QStringLiteral("(%1 * NULLIF(%2, 0))").arg(num, den) : num;
    out->sql = QStringLiteral("(%1 %2 0)").arg(side, op);
    out->params.clear();
    return true;
}

} // namespace reportengine
