#include "update/bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "core/json.h"

namespace tw {

namespace {

// The value of a key when it is text; the rest of the manifest does not matter.
std::optional<QString> textOf(const json::Json& obj, const char* key)
{
    const json::Json* v = json::opt(obj, key);
    if (!v || !v->is_string()) return std::nullopt;
    return json::toText(*v);
}

}  // namespace

Bundle Bundle::read(const QString& path)
{
    Bundle b;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return b;
    // A manifest is a few dozen bytes; anything far larger is not one.
    if (f.size() > 64 * 1024) return b;
    json::Json v;
    try {
        v = json::parse(f.readAll());
    } catch (const json::DecodeError&) {
        return b;
    }
    if (!v.is_object()) return b;
    b.id = textOf(v, "id");
    b.version = textOf(v, "version").value_or(QString());
    if (auto build = textOf(v, "build")) b.build = parseBuild(*build).value_or(0);
    return b;
}

QString Bundle::runningPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../bundle.json"));
}

std::optional<std::int64_t> Bundle::parseBuild(const QString& text)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) start = 1;
    if (start >= text.size()) return std::nullopt;
    for (qsizetype k = start; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9') return std::nullopt;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<std::int64_t>(n);
}

}  // namespace tw
