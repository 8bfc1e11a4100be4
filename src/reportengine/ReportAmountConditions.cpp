// A condition that compares amounts of a statistics view, worked out on the
// decimals the report prints them from: the database holds the amounts as
// doubles and their sums carry the rounding of the operations that made them
// (7 * 1,10 is 7.700000000000001, 0,1 + 0,2 units 0.30000000000000004), so
// a comparison of doubles lets an amount printed 7,70 fail "<= 7,70". Each
// amount is read in whole ten-thousandths as the grouping reads it (the
// connection's function, ReportConnection::amountUnitsFunction), and the
// comparison becomes one of whole numbers: its two sides moved to one, a
// sum of the amounts each times a whole number, and a whole number, against
// 0; a quotient of two such sums (a percentage) compared by the sign of its
// divisor, a sum times the other.
#include "ReportBuilder.h"

#include "ReportBuilderParts.h"

#include <QLocale>
#include <QMap>
#include <cmath>
#include <numeric>

namespace reportengine {

using namespace builderparts;

namespace exactamounts {

// Past this a form is left to the comparison of doubles (no product of two
// of its numbers leaves 128 bits).
constexpr __int128 kLargest = static_cast<__int128>(1) << 62;

// An exact fraction, den > 0, in lowest terms; invalid past kLargest.
struct Fraction {
    __int128 num = 0, den = 1;
    bool valid = true;
    static Fraction of(__int128 n, __int128 d)
    {
        Fraction f;
        if (d == 0)
            return invalid();
        if (d < 0) {
            n = -n;
            d = -d;
        }
        const __int128 g = gcd(n < 0 ? -n : n, d);
        f.num = g > 1 ? n / g : n;
        f.den = g > 1 ? d / g : d;
        f.valid = f.num < kLargest && f.num > -kLargest && f.den < kLargest;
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
    Fraction operator+(const Fraction &o) const
    {
        return valid && o.valid ? of(num * o.den + o.num * den, den * o.den) : invalid();
    }
    Fraction operator*(const Fraction &o) const { return valid && o.valid ? of(num * o.num, den * o.den) : invalid(); }
    Fraction operator-() const { return valid ? of(-num, den) : invalid(); }
    bool operator==(const Fraction &) const = default;
    bool isZero() const { return valid && num == 0; }
};

// The decimal a number of the formula was written as (its shortest
// digits: 910.06, never 910.05999999999995), as a fraction.
Fraction decimalOf(double d)
{
    if (!std::isfinite(d))
        return Fraction::invalid();
    const QString text = QString::number(d, 'g', QLocale::FloatingPointShortest);
    const QString mantissa = text.section(QLatin1Char('e'), 0, 0);
    const int exponent = text.contains(QLatin1Char('e')) ? text.section(QLatin1Char('e'), 1).toInt() : 0;
    QString digits = mantissa;
    const int point = int(digits.indexOf(QLatin1Char('.')));
    int places = point < 0 ? 0 : int(digits.size()) - point - 1;
    digits.remove(QLatin1Char('.'));
    places -= exponent;
    bool ok = false;
    __int128 n = digits.toLongLong(&ok);
    if (!ok || places < -18 || places > 18)
        return Fraction::invalid();
    __int128 ten = 1;
    for (int i = 0; i < std::abs(places); ++i)
        ten *= 10;
    return places >= 0 ? Fraction::of(n, ten) : Fraction::of(n * ten, 1);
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
    if (fields.isEmpty()) {
        FormulaError fe;
        const QVariant v = evaluate(n, constantContext(), &fe);
        const bool number =
            v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
        return !fe.isSet() && number ? AmountForm::constant(exactamounts::decimalOf(v.toDouble()))
                                     : AmountForm::failed();
    }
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
        return k.isZero() || !k.valid ? AmountForm::failed() : a.scaled(Fraction::of(k.den, k.num));
    }
    if (a.quotient || b.quotient)
        return AmountForm::failed();
    AmountForm q = a;
    q.den = b.num;
    q.quotient = true;
    return q;
}

namespace {

// A sum as whole numbers: its SQL, the amounts in ten-thousandths (`units`
// of each field) each times a whole number, and a whole number, the sum
// times the positive `scale` that makes every one whole.
QString wholeSum(const Sum &sum, const QString &units, bool *ok)
{
    using exactamounts::kLargest;
    __int128 scale = 1;
    const auto widen = [&](const Fraction &f) {
        scale = scale / Fraction::gcd(scale, f.den) * f.den;
        *ok = *ok && f.valid && scale < kLargest;
    };
    // the constant in ten-thousandths
    const Fraction constant = sum.constant * Fraction::of(10000, 1);
    widen(constant);
    for (const Fraction &f : sum.amounts)
        widen(f);
    if (!*ok)
        return QString();
    const auto whole = [&](const Fraction &f) {
        const __int128 v = f.num * (scale / f.den);
        *ok = *ok && v < kLargest && v > -kLargest;
        return QString::number(static_cast<qint64>(v));
    };
    QStringList terms;
    for (auto it = sum.amounts.cbegin(); it != sum.amounts.cend(); ++it)
        terms << QStringLiteral("%1 * %2(%3)").arg(whole(it.value()), units, it.key());
    terms << whole(constant);
    return QLatin1Char('(') + terms.join(QStringLiteral(" + ")) + QLatin1Char(')');
}

} // namespace

bool ReportBuilder::exactComparison(const NodePtr &n, SqlText *out)
{
    if (!m_stored || m_amountUnits.isEmpty() || n->kind != Node::Binary || n->args.size() != 2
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
    bool ok = true;
    const QString num = wholeSum(d.num, m_amountUnits, &ok);
    const QString den = d.quotient ? wholeSum(d.den, m_amountUnits, &ok) : QString();
    if (!ok)
        return false;
    const QString op = n->name == QLatin1String("=") ? QStringLiteral("=") : n->name;
    // a quotient: its dividend, of the sign of its divisor (none for a
    // divisor of 0, as a division by it gives none)
    const QString side =
        d.quotient ? QStringLiteral("(CASE WHEN %1 > 0 THEN %2 WHEN %1 < 0 THEN -%2 END)").arg(den, num) : num;
    out->sql = QStringLiteral("(%1 %2 0)").arg(side, op);
    out->params.clear();
    return true;
}

} // namespace reportengine
