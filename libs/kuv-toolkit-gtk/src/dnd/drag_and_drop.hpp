// Drag and drop over GTK with the framework's transfer payload: a drag
// source offers the payload as one "application/vnd.kuv.transfer" block and
// the first item's own representations; a drop target reads the block first,
// else one of its accepted types, with a size and a time limit, and finishes
// the drop with the operation its handler chose. Only copying is offered and
// accepted.
#pragma once

#include <kuv/core/tree_types.hpp>
#include <kuv/spec/drop_target.hpp>
#include <kuv/spec/transfer.hpp>

#include <gtk/gtk.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kuv::gtk::dnd {

// The payload a drag starting at (x, y) of the widget carries; none starts
// no drag.
using PayloadSource = std::function<std::optional<TransferPayload>(double x, double y)>;

// What one drop may take: bytes in all and time until the data is in.
struct DropLimits {
    std::size_t max_bytes = transfer_max_block;
    std::chrono::milliseconds time{30000};
};

// The tree's payload provider as a payload source, asked where the drag
// starts: its value when it holds a `TransferPayload`.
PayloadSource payload_source(std::shared_ptr<const PayloadProvider> provider);

void attach_drag_source(GtkWidget* widget, PayloadSource payload);
void connect_drop_target(GtkWidget* widget, DropTarget target, DropLimits limits = {});

// What the target is shown of a drag over it.
DragOffer describe_drop(GdkDrop* drop, double x, double y);

// The payload a drop's data makes: the transfer block decoded, or the bytes
// of another type as one item with one representation; none for a block
// that does not decode.
std::optional<TransferPayload> payload_of(std::string_view mime_type, std::vector<std::uint8_t> data);

} // namespace kuv::gtk::dnd
