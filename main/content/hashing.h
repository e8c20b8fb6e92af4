#pragma once
// Small helpers to hash records field by field (equal records hash equal).

#include <optional>
#include <vector>

#include <QHashFunctions>

namespace tw::hashing {

template <class T>
void mix(size_t& h, const T& v)
{
    h = QtPrivate::QHashCombine()(h, v);
}
template <class T>
void mix(size_t& h, const std::optional<T>& v)
{
    mix(h, v.has_value());
    if (v) mix(h, *v);
}
template <class T>
void mix(size_t& h, const std::vector<T>& v)
{
    mix(h, v.size());
    for (const auto& e : v) mix(h, e);
}

}  // namespace tw::hashing
