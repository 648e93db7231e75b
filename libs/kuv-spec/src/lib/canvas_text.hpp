// The texts that travel beside display list records: geometry of polygons
// and paths, with the key under which a renderer caches it parsed.
#pragma once

#include <kuv/spec/display_list.hpp>

#include <string>

namespace kuv::canvas::detail {

// Each point as "x,y", joined by single spaces.
std::string points_text(std::span<const Point> points);

// Each element as its letter and numbers, all separated by single spaces ("M 1 2 Z").
std::string path_text(std::span<const PathElement> elements);

// A 53-bit hash, never 0, equal for equal geometry within a run.
double geometry_key(std::span<const Point> points);
double geometry_key(const Path& path);

} // namespace kuv::canvas::detail
