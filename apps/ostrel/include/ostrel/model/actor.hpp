// A device's identity in the registers: its actor id, 32 lower-case
// hexadecimal characters, held once per process.
#pragma once

#include <ostrel/model/held_text.hpp>

namespace ostrel {

using Actor = HeldText;

} // namespace ostrel
