// Drawing a display list into a new stored image: pixels of width × height
// points at the scale, drawn by the canvas replay and kept in the image
// store under the caller's key.
#pragma once

#include <kuv/image/image_descriptor.hpp>
#include <kuv/spec/display_list.hpp>

#include <cstdint>
#include <expected>
#include <string>

namespace kuv::gtk::images {

// The stored image's description, or the text of the step that failed
// (an integer conversion or cairo's own error).
std::expected<ImageDescriptor, std::string> render_into(std::uint64_t key, const canvas::DisplayList& drawing,
                                                        double width, double height, double scale);

} // namespace kuv::gtk::images
