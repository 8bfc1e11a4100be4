#pragma once
// The values the JSON parser produces and the script evaluator reads:
// empty, null, truth value, exact decimal number, text, date (given by a
// host), object (an ordered dictionary with exact keys) and array (a list
// numbered from 1). Objects and arrays are held by reference: copying a
// Value copies the reference, as an object variable does.
#include "Decimal.h"
#include "JsonError.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <variant>
#include <vector>

namespace JSON {

class Dictionary;
class Collection;

enum class Kind { Empty, Null, Boolean, Number, Text, Date, Object, Array };

class Value {
public:
    Value() = default; // the empty value
    static Value null()
    {
        Value v;
        v.m_data = NullTag{};
        return v;
    }
    Value(bool b) : m_data(b) {}
    Value(const Decimal &d) : m_data(d) {}
    Value(const QString &s) : m_data(s) {}
    Value(QString &&s) : m_data(std::move(s)) {}
    Value(const char *) = delete;
    Value(const QDateTime &d) : m_data(d) {}
    Value(std::shared_ptr<Dictionary> o) : m_data(std::move(o)) {}
    Value(std::shared_ptr<Collection> a) : m_data(std::move(a)) {}

    Kind kind() const { return static_cast<Kind>(m_data.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isText() const { return kind() == Kind::Text; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }

    // Typed access; the wrong kind raises error 13 (type mismatch).
    bool toBool() const;
    const Decimal &number() const;
    const QString &text() const;
    const QDateTime &date() const;
    Dictionary &object() const;
    Collection &array() const;
    // nullptr when the value is of another kind.
    Dictionary *asObject() const;
    Collection *asArray() const;
    const std::shared_ptr<Dictionary> &objectRef() const;
    const std::shared_ptr<Collection> &arrayRef() const;

    // Deep comparison (numbers by value, containers item by item).
    bool operator==(const Value &o) const;
    bool operator!=(const Value &o) const { return !(*this == o); }

private:
    struct NullTag {
        bool operator==(const NullTag &) const { return true; }
    };
    std::variant<std::monostate, NullTag, bool, Decimal, QString, QDateTime, std::shared_ptr<Dictionary>,
                 std::shared_ptr<Collection>>
        m_data;
};

// The date as the platform writes it: "dd/MM/yyyy", then " hh:mm:ss" when
// there is a time of day (the time alone on the platform's day zero).
QString dateText(const QDateTime &d);

// Ordered dictionary: keys compared exactly (case matters), each key once,
// entries in the order they were added. Small dictionaries search their
// entries in order; larger ones keep a hash index beside them.
class Dictionary {
public:
    static constexpr int IndexThreshold = 12;

    Dictionary() = default;
    Dictionary(const Dictionary &) = delete;
    Dictionary &operator=(const Dictionary &) = delete;

    int count() const { return int(m_keys.size()); }
    bool contains(const QString &key) const { return indexOf(key) >= 0; }
    int indexOf(const QString &key) const;
    // The value of a key, or the empty value when the key is not present
    // (the dictionary is not changed).
    Value value(const QString &key) const;
    const Value *find(const QString &key) const;
    // Adds a new key; false (and nothing changed) when the key is present.
    bool add(const QString &key, Value v);
    // Adds or replaces.
    void set(const QString &key, Value v);
    bool remove(const QString &key);
    void clear();
    // Entries by 0-based index, in insertion order.
    const QString &keyAt(int i) const { return m_keys[size_t(i)]; }
    const Value &valueAt(int i) const { return m_values[size_t(i)]; }
    QStringList keys() const;
    void reserve(int n);

    bool operator==(const Dictionary &o) const;

private:
    void buildIndex();
    std::vector<QString> m_keys;
    std::vector<Value> m_values;
    std::unique_ptr<QHash<QString, int>> m_index;
};

// List of values numbered from 1.
class Collection {
public:
    Collection() = default;
    Collection(const Collection &) = delete;
    Collection &operator=(const Collection &) = delete;

    int count() const { return int(m_items.size()); }
    // 1-based; outside 1..count raises error 9.
    const Value &item(int index) const;
    void add(Value v) { m_items.push_back(std::move(v)); }
    // Inserts before the 1-based index (count + 1 appends); removes by index.
    void insert(int index, Value v);
    void remove(int index);
    void clear() { m_items.clear(); }
    void reserve(int n) { m_items.reserve(size_t(n)); }
    const std::vector<Value> &items() const { return m_items; }

    bool operator==(const Collection &o) const;

private:
    std::vector<Value> m_items;
};

inline std::shared_ptr<Dictionary> newDictionary()
{
    return std::make_shared<Dictionary>();
}
inline std::shared_ptr<Collection> newCollection()
{
    return std::make_shared<Collection>();
}

} // namespace JSON
