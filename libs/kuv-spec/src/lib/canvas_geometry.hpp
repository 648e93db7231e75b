// The geometry of polygons and paths as display lists carry it: the points
// of path elements, the texts that travel beside records, and the key under
// which a renderer caches the parsed geometry.
#pragma once

#include <kuv/base/overloaded.hpp>
#include <kuv/spec/display_list.hpp>

#include <string>

namespace kuv::canvas::detail {

// Calls `visit` with each point of the element in order: controls, then the end.
template <class Visit>
void for_each_point(const PathElement& element, Visit&& visit) {
    std::visit(Overloaded{
                   [&](const MoveTo& e) { visit(e.to); },
                   [&](const LineTo& e) { visit(e.to); },
                   [&](const QuadTo& e) {
                       visit(e.control);
                       visit(e.to);
                   },
                   [&](const CubicTo& e) {
                       visit(e.first_control);
                       visit(e.second_control);
                       visit(e.to);
                   },
                   [](const ClosePath&) {},
               },
               element);
}

// Each point as "x,y", joined by single spaces.
std::string points_text(std::span<const Point> points);

// Each element as its letter and numbers, all separated by single spaces ("M 1 2 Z").
std::string path_text(std::span<const PathElement> elements);

// A 53-bit hash, never 0, equal for equal geometry within a run.
double geometry_key(std::span<const Point> points);
double geometry_key(const Path& path);

} // namespace kuv::canvas::detail
