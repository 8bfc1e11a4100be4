/*
 * Supplies the error texts and the raising of numbered errors, then the runtime behind Value,
 * Dictionary and Collection. Typed accessors read one alternative of the value's variant and raise
 * error 13 on any other, while the asObject/asArray forms answer nullptr instead. Dictionary keeps
 * keys and values in two parallel vectors in insertion order, and it adds a hash index from key to
 * position only while it holds more than IndexThreshold entries. Collection converts its 1-based
 * positions to 0-based vector positions and raises error 9 outside the allowed range.
 */
#include "JsonValue.h"

namespace JSON {

namespace err {

// A number not in the list, such as 0, gets the generic application-defined text.
QString description(int number)
{
    switch (number) {
    case InvalidArgument: return QStringLiteral("Invalid procedure call or argument");
    case Overflow: return QStringLiteral("Overflow");
    case OutOfMemory: return QStringLiteral("Out of memory");
    case SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case TypeMismatch: return QStringLiteral("Type mismatch");
    case ObjectRequired: return QStringLiteral("Object required");
    case DuplicateKey: return QStringLiteral("This key is already associated with an element of this collection");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

void raise(int number)
{
    throw RuntimeError(number, description(number));
}

} // namespace err

namespace {
// std::get_if yields null when the variant holds another alternative. Because raise is noreturn,
// the function needs no return after it.
template <typename T>
const T &typed(const auto &data)
{
    if (const T *p = std::get_if<T>(&data))
        return *p;
    err::raise(err::TypeMismatch);
}
} // namespace

bool Value::toBool() const
{
    return typed<bool>(m_data);
}
const Decimal &Value::number() const
{
    return typed<Decimal>(m_data);
}
const QString &Value::text() const
{
    return typed<QString>(m_data);
}
const QDateTime &Value::date() const
{
    return typed<QDateTime>(m_data);
}
const std::shared_ptr<Dictionary> &Value::objectRef() const
{
    return typed<std::shared_ptr<Dictionary>>(m_data);
}
const std::shared_ptr<Collection> &Value::arrayRef() const
{
    return typed<std::shared_ptr<Collection>>(m_data);
}
Dictionary &Value::object() const
{
    return *objectRef();
}
Collection &Value::array() const
{
    return *arrayRef();
}

// A non-throwing test for the object kind, used where a wrong kind is a normal case.
Dictionary *Value::asObject() const
{
    const auto *p = std::get_if<std::shared_ptr<Dictionary>>(&m_data);
    return p ? p->get() : nullptr;
}

Collection *Value::asArray() const
{
    const auto *p = std::get_if<std::shared_ptr<Collection>>(&m_data);
    return p ? p->get() : nullptr;
}

// Kinds must match first. For containers, the same shared object is equal without being walked;
// otherwise entries are compared one by one through the containers' own operator==. All other
// kinds use the variant's comparison, which compares Decimal, QString or QDateTime by value.
bool Value::operator==(const Value &o) const
{
    if (kind() != o.kind())
        return false;
    switch (kind()) {
    case Kind::Object: return asObject() == o.asObject() || *asObject() == *o.asObject();
    case Kind::Array: return asArray() == o.asArray() || *asArray() == *o.asArray();
    default: return m_data == o.m_data;
    }
}

// Midnight counts as no time of day, so a date at 00:00 gives only "dd/MM/yyyy". A value on the
// platform's day zero with a time of 13:05 gives "13:05:00" alone.
QString dateText(const QDateTime &d)
{
    const QTime t = d.time();
    const bool hasTime = t.isValid() && t != QTime(0, 0);
    if (d.date() == QDate(1899, 12, 30) && hasTime)
        return t.toString(QStringLiteral("HH:mm:ss"));
    QString s = d.date().toString(QStringLiteral("dd/MM/yyyy"));
    if (hasTime)
        s += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    return s;
}

// ---- Dictionary ----

int Dictionary::indexOf(const QString &key) const
{
    // With an index the lookup is a single hash search; without one it is a linear scan with
    // exact, case-sensitive comparison. A missing key gives -1.
    if (m_index) {
        const auto it = m_index->constFind(key);
        return it == m_index->constEnd() ? -1 : it.value();
    }
    const int n = count();
    for (int i = 0; i < n; ++i)
        if (m_keys[size_t(i)] == key)
            return i;
    return -1;
}

const Value *Dictionary::find(const QString &key) const
{
    const int i = indexOf(key);
    return i < 0 ? nullptr : &m_values[size_t(i)];
}

Value Dictionary::value(const QString &key) const
{
    const Value *v = find(key);
    return v ? *v : Value();
}

// With IndexThreshold 12, adding the 13th key builds the index. After that, each later add records
// its new position, count() - 1.
bool Dictionary::add(const QString &key, Value v)
{
    if (indexOf(key) >= 0)
        return false;
    m_keys.push_back(key);
    m_values.push_back(std::move(v));
    if (m_index)
        m_index->insert(key, count() - 1);
    else if (count() > IndexThreshold)
        buildIndex();
    return true;
}

void Dictionary::set(const QString &key, Value v)
{
    const int i = indexOf(key);
    if (i >= 0)
        m_values[size_t(i)] = std::move(v);
    else
        add(key, std::move(v));
}

// Erasing shifts every later entry down by one, which makes the stored positions stale. The index
// is therefore dropped and, if the dictionary is still over the threshold, rebuilt from scratch.
bool Dictionary::remove(const QString &key)
{
    const int i = indexOf(key);
    if (i < 0)
        return false;
    m_keys.erase(m_keys.begin() + i);
    m_values.erase(m_values.begin() + i);
    m_index.reset();
    if (count() > IndexThreshold)
        buildIndex();
    return true;
}

void Dictionary::clear()
{
    m_keys.clear();
    m_values.clear();
    m_index.reset();
}

QStringList Dictionary::keys() const
{
    QStringList out;
    out.reserve(count());
    for (const QString &k : m_keys)
        out.append(k);
    return out;
}

void Dictionary::reserve(int n)
{
    m_keys.reserve(size_t(n));
    m_values.reserve(size_t(n));
}

void Dictionary::buildIndex()
{
    m_index = std::make_unique<QHash<QString, int>>();
    m_index->reserve(count() * 2);
    for (int i = 0; i < count(); ++i)
        m_index->insert(m_keys[size_t(i)], i);
}

// Order matters here: two dictionaries holding the same entries in a different order compare
// unequal.
bool Dictionary::operator==(const Dictionary &o) const
{
    return m_keys == o.m_keys && m_values == o.m_values;
}

// ---- Collection ----

const Value &Collection::item(int index) const
{
    // Positions are 1-based: index 1 reads m_items[0].
    if (index < 1 || index > count())
        err::raise(err::SubscriptOutOfRange);
    return m_items[size_t(index - 1)];
}

// With count 3, index 4 appends and index 5 raises error 9.
void Collection::insert(int index, Value v)
{
    if (index < 1 || index > count() + 1)
        err::raise(err::SubscriptOutOfRange);
    m_items.insert(m_items.begin() + (index - 1), std::move(v));
}

void Collection::remove(int index)
{
    if (index < 1 || index > count())
        err::raise(err::SubscriptOutOfRange);
    m_items.erase(m_items.begin() + (index - 1));
}

bool Collection::operator==(const Collection &o) const
{
    return m_items == o.m_items;
}

} // namespace JSON
