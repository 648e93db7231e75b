// A database file writes under a device identity no copy of it shares: a
// copy opened as another file or on another machine, or an older copy
// restored over it, takes a new one before its first write.
#include "store_fixture.hpp"

#include <fstream>
#include <sys/stat.h>

namespace ostrel {
namespace {

using namespace fixtures;

ino_t inode_of(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_ino;
}

class DeviceIdentity : public StoreTest {
protected:
    // The store closed, so its file is whole without its log.
    void close() { store = Store{}; }

    std::string open_actor(const std::filesystem::path& at) {
        auto opened = open_store(file_options(at));
        EXPECT_TRUE(opened) << opened.error().to_string();
        if (!opened) return {};
        store = std::move(*opened);
        return store.actor;
    }
};

TEST_F(DeviceIdentity, ReopeningTheSameFileKeepsTheDevice) {
    create(DocumentKind::Task, {{"title", "kept"}});
    const std::string actor = store.actor;
    for (int again = 0; again < 3; ++again) {
        close();
        EXPECT_EQ(open_actor(file), actor);
        create(DocumentKind::Task, {{"title", "more"}});
    }
}

TEST_F(DeviceIdentity, CopyOpenedAsAnotherFileTakesANewDevice) {
    create(DocumentKind::Task, {{"title", "kept"}});
    const std::string actor = store.actor;
    close();
    const auto copy = dir.path() / "copy" / "ostrel-v1.sqlite";
    std::filesystem::create_directories(copy.parent_path());
    std::filesystem::copy_file(file, copy);
    const std::string copy_actor = open_actor(copy);
    EXPECT_NE(copy_actor, actor);
    EXPECT_TRUE(is_well_formed_id(copy_actor));
    close();
    EXPECT_EQ(open_actor(copy), copy_actor) << "the copy keeps the identity it took";
    close();
    EXPECT_EQ(open_actor(file), actor) << "the original keeps its own";
}

TEST_F(DeviceIdentity, OlderCopyRestoredOverTheFileTakesANewDevice) {
    const Document doc = create(DocumentKind::Task, {{"title", "backed up"}});
    const std::string actor = store.actor;
    close();
    const auto backup = dir.path() / "backup.sqlite";
    std::filesystem::copy_file(file, backup);
    EXPECT_EQ(open_actor(file), actor);
    update(doc.id, {{"title", "after the backup"}});
    close();
    const ino_t inode = inode_of(file);
    std::filesystem::copy_file(backup, file, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(inode_of(file), inode) << "the copy must land in the same file, as cp does";

    const std::string restored_actor = open_actor(file);
    EXPECT_NE(restored_actor, actor) << "the restored copy would reuse counters the device already wrote";
    const Document edited = update(doc.id, {{"title", "after the restore"}});
    EXPECT_EQ(edited.fields.at("title").seen.at(actor), 1u) << "the old device's entry stays";
    EXPECT_EQ(edited.fields.at("title").seen.at(restored_actor), 2u) << "the new device counts above it";
    close();
    EXPECT_EQ(open_actor(file), restored_actor);
}

TEST_F(DeviceIdentity, DatabaseLastOpenedOnAnotherMachineTakesANewDevice) {
    const std::string actor = store.actor;
    exec("UPDATE planner_binding SET machine='another machine'");
    close();
    EXPECT_NE(open_actor(file), actor);
}

TEST_F(DeviceIdentity, LostClaimKeepsTheDevice) {
    const std::string actor = store.actor;
    close();
    for (const char* suffix : {"-device", "-device-wal", "-device-shm"}) std::filesystem::remove(file.string() + suffix);
    EXPECT_EQ(open_actor(file), actor) << "the database itself still proves where it is";
}

TEST_F(DeviceIdentity, ClaimThatIsNotADatabaseIsMadeAgain) {
    const std::string actor = store.actor;
    close();
    for (const char* suffix : {"-device-wal", "-device-shm"}) std::filesystem::remove(file.string() + suffix);
    std::ofstream(file.string() + "-device", std::ios::trunc) << "not a database at all, but long enough to be read";
    const std::string after = open_actor(file);
    EXPECT_EQ(after, actor) << "no claim is as good as a lost one";
    create(DocumentKind::Task, {{"title", "writes go on"}});
}

} // namespace
} // namespace ostrel
