// A remote store that hands every operation to another one, after telling a
// hook about it: the tests' way to act at an exact point of a sync pass
// (stop the server before the second write, write beside the pass).
//
//   HookedStore hooked(remote, [&](const StoreCall& call) { if (call.op == "write") server.stop(); });
#pragma once

#include <kuv/sync/remote_store.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace ostrel::testing {

// The path and name are views of the caller's arguments, so a hook that wants them after it
// returns must copy them. The op names the method called, spelled as in the interface.
struct StoreCall {
    std::string_view op;  // "ensure_collection", "list", "list_entries", "read", "write", ...
    kuv::sync::RemotePath path;
    std::string_view name; // empty for collections
};

// The hook runs inside the method call itself, before the inner operation is even created, and not
// when the returned operation is polled. Each call reaches the hook once, and whatever the inner
// store answers comes back unchanged.
class HookedStore final : public kuv::sync::RemoteStore {
public:
    using Hook = std::function<void(const StoreCall&)>;

    // The inner store is held by reference and must outlive this one. The hook must hold a
    // callable, since calling an empty std::function throws.
    HookedStore(kuv::sync::RemoteStore& inner, Hook before) : m_inner(inner), m_before(std::move(before)) {}

    // Passed on without telling the hook, as asking for the id is no operation on the store.
    std::string id() const override { return m_inner.id(); }
    kuv::sync::RemoteOp<void> ensure_collection(kuv::sync::RemotePath path) override {
        m_before({"ensure_collection", path, {}});
        return m_inner.ensure_collection(path);
    }
    // The hook hears one "list" here. If the inner store builds its listing from its own
    // list_entries, as MemoryRemoteStore does, that nested call stays inside it and is not
    // reported.
    kuv::sync::RemoteOp<std::vector<std::string>> list(kuv::sync::RemotePath path) override {
        m_before({"list", path, {}});
        return m_inner.list(path);
    }
    kuv::sync::RemoteOp<std::vector<kuv::sync::CollectionEntry>> list_entries(kuv::sync::RemotePath path) override {
        m_before({"list_entries", path, {}});
        return m_inner.list_entries(path);
    }
    kuv::sync::RemoteOp<std::optional<kuv::sync::RemoteFile>> read(kuv::sync::RemotePath path,
                                                                   std::string_view name) override {
        m_before({"read", path, name});
        return m_inner.read(path, name);
    }
    // The inner store judges the expected tag only after the hook has returned. With
    // MemoryRemoteStore inside and a file at tag "4", a hook that stores the file anew moves it to
    // a later tag, and a write expecting "4" is then refused.
    kuv::sync::RemoteOp<kuv::sync::WriteOutcome> write(kuv::sync::RemotePath path, std::string_view name,
                                                       std::optional<std::string_view> expected_etag,
                                                       kuv::sync::Bytes body) override {
        m_before({"write", path, name});
        return m_inner.write(path, name, expected_etag, std::move(body));
    }
    kuv::sync::RemoteOp<std::optional<kuv::sync::Bytes>> get(kuv::sync::RemotePath path, std::string_view name) override {
        m_before({"get", path, name});
        return m_inner.get(path, name);
    }
    kuv::sync::RemoteOp<kuv::sync::ChangeCheck> get_if_changed(kuv::sync::RemotePath path, std::string_view name,
                                                               std::optional<std::string_view> known_etag) override {
        m_before({"get_if_changed", path, name});
        return m_inner.get_if_changed(path, name, known_etag);
    }
    kuv::sync::RemoteOp<void> put(kuv::sync::RemotePath path, std::string_view name, kuv::sync::Bytes body) override {
        m_before({"put", path, name});
        return m_inner.put(path, name, std::move(body));
    }
    kuv::sync::RemoteOp<bool> put_if(kuv::sync::RemotePath path, std::string_view name, kuv::sync::Bytes body) override {
        m_before({"put_if", path, name});
        return m_inner.put_if(path, name, std::move(body));
    }
    kuv::sync::RemoteOp<bool> upload(kuv::sync::RemotePath path, std::string_view name,
                                     const std::filesystem::path& source, std::uint64_t max_bytes) override {
        m_before({"upload", path, name});
        return m_inner.upload(path, name, source, max_bytes);
    }
    // The hook is told once, before the upload starts; later progress goes straight to
    // on_progress.
    kuv::sync::RemoteOp<kuv::sync::UploadOutcome> upload_with_progress(kuv::sync::RemotePath path, std::string_view name,
                                                                       const std::filesystem::path& source,
                                                                       std::uint64_t max_bytes,
                                                                       kuv::sync::ProgressFn on_progress) override {
        m_before({"upload_with_progress", path, name});
        return m_inner.upload_with_progress(path, name, source, max_bytes, std::move(on_progress));
    }
    // The inner store is handed the caller's sink directly, so the hook learns of the download but
    // not of its bytes.
    kuv::sync::RemoteOp<bool> download(kuv::sync::RemotePath path, std::string_view name, kuv::sync::ByteSink& sink,
                                       std::uint64_t max_bytes) override {
        m_before({"download", path, name});
        return m_inner.download(path, name, sink, max_bytes);
    }
    kuv::sync::RemoteOp<bool> delete_file(kuv::sync::RemotePath path, std::string_view name) override {
        m_before({"delete_file", path, name});
        return m_inner.delete_file(path, name);
    }

private:
    // Not owned; also open to the test, which can change the same store directly beside the
    // wrapped calls.
    kuv::sync::RemoteStore& m_inner;
    Hook m_before;
};

} // namespace ostrel::testing
