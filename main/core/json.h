#pragma once
// The one strict JSON reader/writer shared by every record of the program.
// Reading: a required key that is missing, null or of the wrong type fails the record (DecodeError);
// an optional key may be missing or null; unknown keys are ignored. Writing: keys in field order,
// absent optionals left out, compact output.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace tw::json {

using Json = nlohmann::ordered_json;

class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses UTF-8 JSON text; any syntax error becomes DecodeError.
Json parse(const QByteArray& text);
inline Json parse(const std::string& text) { return parse(QByteArray::fromStdString(text)); }
inline Json parse(const char* text) { return parse(QByteArray(text)); }
// Compact UTF-8 text.
QByteArray dump(const Json& value);

// ---- scalar conversions (value level) ----
QString toText(const Json& v, const char* what = "text");        // NFC-normalised
std::int64_t toInt(const Json& v, const char* what = "integer");   // integral number in int64 range
double toReal(const Json& v, const char* what = "number");
bool toFlag(const Json& v, const char* what = "flag");
QUuid toUuid(const Json& v, const char* what = "id");              // strict 8-4-4-4-12, any case

Json fromText(const QString& s);
Json fromUuid(const QUuid& id);  // upper case, no braces
QString uuidText(const QUuid& id);
// Strict parse of the 36-character form; nullopt for anything else.
std::optional<QUuid> parseUuid(const QString& s);

// ---- object access ----
// Throws unless v is an object.
const Json& object(const Json& v, const char* what = "object");
// The value of a required key (missing or null fails).
const Json& req(const Json& obj, const char* key);
// The value of an optional key, nullptr when missing or null.
const Json* opt(const Json& obj, const char* key);

QString text(const Json& obj, const char* key);
std::int64_t integer(const Json& obj, const char* key);
double real(const Json& obj, const char* key);
bool flag(const Json& obj, const char* key);
QUuid uuid(const Json& obj, const char* key);
std::optional<QString> optText(const Json& obj, const char* key);
std::optional<std::int64_t> optInteger(const Json& obj, const char* key);
std::optional<double> optReal(const Json& obj, const char* key);
std::optional<bool> optFlag(const Json& obj, const char* key);

// Array of values read by `each` (throws on a non-array).
template <class T, class F>
std::vector<T> list(const Json& v, F&& each)
{
    if (!v.is_array()) throw DecodeError("expected an array");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(each(e));
    return out;
}
template <class T, class F>
std::vector<T> list(const Json& obj, const char* key, F&& each)
{
    return list<T>(req(obj, key), std::forward<F>(each));
}
template <class T, class F>
std::optional<std::vector<T>> optList(const Json& obj, const char* key, F&& each)
{
    const Json* v = opt(obj, key);
    if (!v) return std::nullopt;
    return list<T>(*v, std::forward<F>(each));
}
std::vector<QString> texts(const Json& v);
std::vector<std::int64_t> integers(const Json& v);

// Map keyed by unique id, stored as a flat array [id, value, id, value, ...]; a later duplicate wins.
template <class T, class F>
std::map<QUuid, T> idMap(const Json& v, F&& each)
{
    if (!v.is_array()) throw DecodeError("expected an id-keyed array");
    if (v.size() % 2 != 0) throw DecodeError("id-keyed array of odd length");
    std::map<QUuid, T> out;
    for (std::size_t i = 0; i < v.size(); i += 2) out.insert_or_assign(toUuid(v[i]), each(v[i + 1]));
    return out;
}
template <class T, class F>
Json idMapJson(const std::map<QUuid, T>& m, F&& each)
{
    Json a = Json::array();
    for (const auto& [id, value] : m) {
        a.push_back(fromUuid(id));
        a.push_back(each(value));
    }
    return a;
}

// Map keyed by text, stored as a JSON object.
template <class T, class F>
std::map<QString, T> textMap(const Json& v, F&& each)
{
    if (!v.is_object()) throw DecodeError("expected an object");
    std::map<QString, T> out;
    for (auto it = v.begin(); it != v.end(); ++it)
        out.insert_or_assign(QString::fromStdString(it.key()).normalized(QString::NormalizationForm_C),
                             each(it.value()));
    return out;
}
template <class T, class F>
Json textMapJson(const std::map<QString, T>& m, F&& each)
{
    Json o = Json::object();
    for (const auto& [k, value] : m) o[k.toStdString()] = each(value);
    return o;
}

// Enumerations by their exact, case-sensitive case name.
template <class E>
struct EnumNames {
    std::vector<std::pair<const char*, E>> names;
    E read(const Json& v) const
    {
        if (!v.is_string()) throw DecodeError("expected an enumeration name");
        const auto& s = v.get_ref<const std::string&>();
        for (const auto& [n, e] : names)
            if (s == n) return e;
        throw DecodeError("unknown enumeration name: " + s);
    }
    Json write(E e) const
    {
        for (const auto& [n, x] : names)
            if (x == e) return Json(n);
        throw std::logic_error("enumeration without a name");
    }
    QString name(E e) const { return QString::fromUtf8(write(e).template get<std::string>()); }
};

// Writes a key only when the optional holds a value.
template <class T, class F>
void putOpt(Json& obj, const char* key, const std::optional<T>& v, F&& conv)
{
    if (v) obj[key] = conv(*v);
}
inline void putOpt(Json& obj, const char* key, const std::optional<QString>& v)
{
    if (v) obj[key] = fromText(*v);
}
template <class T>
void putOpt(Json& obj, const char* key, const std::optional<T>& v)
{
    if (v) obj[key] = *v;
}
Json textsJson(const std::vector<QString>& v);

}  // namespace tw::json
