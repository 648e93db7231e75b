// A random version-4 UUID from the operating system's random source, in its
// 36-character lower-case hyphenated form.
#pragma once

#include <string>

namespace kuv::webdav {

std::string random_uuid();

}  // namespace kuv::webdav
