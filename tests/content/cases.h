#pragma once
// Table-driven JSON cases: each case changes one place of a valid record (set a value or remove
// the key) and says whether the record must still decode.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"

namespace tw::test {

struct JsonCase {
    std::string pointer;               // JSON pointer of the place to change, e.g. "/songs/0/y"
    std::optional<std::string> value;  // JSON text to put there; nullopt removes the key
    bool ok;                           // the changed record still decodes
};

inline json::Json changed(const std::string& base, const JsonCase& c)
{
    json::Json v = json::parse(base);
    const json::Json::json_pointer at(c.pointer);
    if (c.value) {
        v[at] = json::parse(*c.value);
    } else {
        json::Json& parent = v[at.parent_pointer()];
        parent.erase(at.back());
    }
    return v;
}

// Runs every case through `decode`, which must throw json::DecodeError for a bad record.
inline void runJsonCases(const std::string& base, const std::vector<JsonCase>& cases,
                         const std::function<void(const json::Json&)>& decode)
{
    ASSERT_NO_THROW(decode(json::parse(base))) << "the base record must decode";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer + " = " + c.value.value_or("<removed>"));
        const json::Json v = changed(base, c);
        if (c.ok)
            EXPECT_NO_THROW(decode(v));
        else
            EXPECT_THROW(decode(v), json::DecodeError);
    }
}

inline std::string text(const json::Json& v) { return json::dump(v).toStdString(); }

}  // namespace tw::test
