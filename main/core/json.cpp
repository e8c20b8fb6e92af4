#include "json.h"

#include <cmath>
#include <limits>

namespace tw::json {

namespace {
[[noreturn]] void fail(const std::string& what) { throw DecodeError(what); }
}

Json parse(const QByteArray& text)
{
    try {
        return Json::parse(text.constBegin(), text.constEnd());
    } catch (const nlohmann::json::exception& e) {
        fail(std::string("not JSON: ") + e.what());
    }
}

QByteArray dump(const Json& value)
{
    const std::string s = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString toText(const Json& v, const char* what)
{
    if (!v.is_string()) fail(std::string("expected ") + what);
    return QString::fromStdString(v.get_ref<const std::string&>()).normalized(QString::NormalizationForm_C);
}

std::int64_t toInt(const Json& v, const char* what)
{
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) fail(std::string(what) + " out of range");
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // 2^63 is exactly representable; anything at or above it does not fit.
        if (std::isfinite(d) && std::floor(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return static_cast<std::int64_t>(d);
        fail(std::string(what) + " is not a whole number");
    }
    fail(std::string("expected ") + what);
}

double toReal(const Json& v, const char* what)
{
    if (!v.is_number()) fail(std::string("expected ") + what);
    return v.get<double>();
}

bool toFlag(const Json& v, const char* what)
{
    if (!v.is_boolean()) fail(std::string("expected ") + what);
    return v.get<bool>();
}

std::optional<QUuid> parseUuid(const QString& s)
{
    if (s.size() != 36) return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const QChar c = s[i];
        const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
        if (dash) {
            if (c != u'-') return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(s);
}

QUuid toUuid(const Json& v, const char* what)
{
    if (!v.is_string()) fail(std::string("expected ") + what);
    auto id = parseUuid(QString::fromStdString(v.get_ref<const std::string&>()));
    if (!id) fail(std::string("malformed ") + what);
    return *id;
}

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
Json fromText(const QString& s) { return Json(s.toStdString()); }
Json fromUuid(const QUuid& id) { return fromText(uuidText(id)); }

const Json& object(const Json& v, const char* what)
{
    if (!v.is_object()) fail(std::string("expected ") + what);
    return v;
}

const Json& req(const Json& obj, const char* key)
{
    object(obj);
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) fail(std::string("missing key ") + key);
    return *it;
}

const Json* opt(const Json& obj, const char* key)
{
    object(obj);
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

QString text(const Json& obj, const char* key) { return toText(req(obj, key), key); }
std::int64_t integer(const Json& obj, const char* key) { return toInt(req(obj, key), key); }
double real(const Json& obj, const char* key) { return toReal(req(obj, key), key); }
bool flag(const Json& obj, const char* key) { return toFlag(req(obj, key), key); }
QUuid uuid(const Json& obj, const char* key) { return toUuid(req(obj, key), key); }

std::optional<QString> optText(const Json& obj, const char* key)
{
    const Json* v = opt(obj, key);
    return v ? std::optional(toText(*v, key)) : std::nullopt;
}
std::optional<std::int64_t> optInteger(const Json& obj, const char* key)
{
    const Json* v = opt(obj, key);
    return v ? std::optional(toInt(*v, key)) : std::nullopt;
}
std::optional<double> optReal(const Json& obj, const char* key)
{
    const Json* v = opt(obj, key);
    return v ? std::optional(toReal(*v, key)) : std::nullopt;
}
std::optional<bool> optFlag(const Json& obj, const char* key)
{
    const Json* v = opt(obj, key);
    return v ? std::optional(toFlag(*v, key)) : std::nullopt;
}

std::vector<QString> texts(const Json& v)
{
    return list<QString>(v, [](const Json& e) { return toText(e); });
}
std::vector<std::int64_t> integers(const Json& v)
{
    return list<std::int64_t>(v, [](const Json& e) { return toInt(e); });
}
Json textsJson(const std::vector<QString>& v)
{
    Json a = Json::array();
    for (const auto& s : v) a.push_back(fromText(s));
    return a;
}

}  // namespace tw::json
