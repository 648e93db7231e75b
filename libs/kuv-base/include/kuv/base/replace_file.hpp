// Replacing a file whole, so that a reader sees the old content or the new,
// never a mix, and writers in other threads or processes never meet.
//
//   if (auto written = kuv::replace_file(folder / "state", text); !written)
//       report(written.error().message());
//
// The content goes to a temporary file of a name no other writer uses, in the
// file's own folder, created afresh (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600, so a
// link planted there cannot redirect the write); it reaches the disk before it
// is renamed over the file, and the folder is synced after the rename, so a
// crash leaves the old file or the new one. On failure the temporary file is
// removed and the old file is untouched. The folder must exist.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace kuv {

std::expected<void, std::error_code> replace_file(const std::filesystem::path& path, std::string_view content);

// Removes the temporary files `replace_file` left beside `path` when its
// process was killed before the rename (regular files of exactly its naming
// pattern; nothing else in the folder is touched) and answers how many went.
// Call it only while no writer of the file can be at work, under a lock the
// writers also take, or a live writer loses its temporary file.
std::size_t remove_leftover_temporaries(const std::filesystem::path& path);

}  // namespace kuv
