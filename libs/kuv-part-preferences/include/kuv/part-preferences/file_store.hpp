// The preferences file: text keys and values in one small UTF-8 file of
// "key=value" lines, sorted by key. Every operation takes one process-wide
// lock, reads the whole file, acts and, for a change, writes a new file next
// to it and renames it over the old one, so a reader sees either the old
// file or the new one. A change also holds an exclusive lock (flock) on the
// file's folder from the read to the rename, so changes of two processes
// never undo each other. Safe to call from any thread.
//
//   kuv::preferences::FileStore::set("kuv.appearance", "dark");
//   auto theme = kuv::preferences::FileStore::get("kuv.appearance");
//
// A file that exists but cannot be read (permissions, bytes that are not
// UTF-8) is never replaced: changes fail until it is readable again, so
// preferences are not silently lost.
//
// The file's name comes from the application id made safe as a file name, in
// a directory created 0700. A save replaces the file through `replace_file`: a
// temporary file of its own name beside it, so writers in two processes never
// share one and each installs what it wrote; a planted link cannot redirect
// it, and a crash leaves the old file or the new one. The temporary files a
// killed writer left are removed the first time a process uses the file. An
// unreadable file is named in a warning.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::preferences {

// Keys in ascending order of their UTF-8 bytes.
using PreferenceMap = std::map<std::string, std::string, std::less<>>;

// "{app id}.store" in KUV_PREFS_DIR when that is set and not empty (the id
// made safe as a file name), else "preferences.store" in the configuration
// directory; none when there is no configuration directory. Read afresh on
// every call.
std::optional<std::filesystem::path> preferences_path();

class FileStore final {
public:
    FileStore() = delete;

    // The value stored for the key; none when absent or the file is unreadable.
    static std::optional<std::string> get(std::string_view key);
    // Stores the pair and rewrites the file; true when the new file replaced the old one.
    static bool set(std::string_view key, std::string_view value);
    // Deletes the key and rewrites the file; false, without writing, when the key was absent.
    static bool remove(std::string_view key);

    // The pairs of the file: empty when there is none, none when it exists
    // but cannot be read. Call with the lock held (the operations above do).
    static std::optional<PreferenceMap> load();
    // Writes the pairs through a temporary file; true once renamed into place.
    static bool save(const PreferenceMap& pairs);

    // Backslash, line feed, carriage return and "=" become \\, \n, \r and \e.
    static std::string escape(std::string_view text);
    // The reverse; a backslash before any other character is dropped, as is a final one.
    static std::string unescape(std::string_view text);
};

} // namespace kuv::preferences
