// A database file writes under a device identity no copy of it shares: a
// copy opened as another file or on another machine, or an older copy
// restored over it, takes a new one before its first write.
#include "store_fixture.hpp"

#include <fstream>
#include <iterator>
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

    std::filesystem::path claim_path() const { return file.string() + "-device"; }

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
    std::filesystem::remove(claim_path());
    EXPECT_EQ(open_actor(file), actor) << "the database itself still proves where it is";
}

TEST_F(DeviceIdentity, ClaimThatCannotBeReadIsMadeAgain) {
    const std::string actor = store.actor;
    close();
    std::ofstream(claim_path(), std::ios::trunc) << "not a claim at all, but long enough to be read";
    const std::string after = open_actor(file);
    EXPECT_EQ(after, actor) << "no claim is as good as a lost one";
    create(DocumentKind::Task, {{"title", "writes go on"}});
    close();
    EXPECT_EQ(open_actor(file), actor) << "the claim was written anew";
}

// The claim counts every write before it commits, though the store syncs it
// only when it opens and closes: a copy of the database taken while the
// planner runs, and put back after it wrote on, is told apart as well.
TEST_F(DeviceIdentity, CopyTakenWhileOpenAndPutBackTakesANewDevice) {
    const Document doc = create(DocumentKind::Task, {{"title", "first"}});
    const std::string actor = store.actor;
    const auto backup = dir.path() / "backup.sqlite";
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    std::filesystem::copy_file(file, backup);
    update(doc.id, {{"title", "after the copy"}});
    close();
    std::filesystem::copy_file(backup, file, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(file.string() + "-wal");
    EXPECT_NE(open_actor(file), actor);
}

// A store that was not closed leaves its claim open. In the same start of the
// system its count is whole, and the device is kept; a claim left open by an
// earlier start may have lost writes with the system, and is not trusted.
TEST_F(DeviceIdentity, ClaimLeftOpenIsTrustedOnlyWithinTheSameStartOfTheSystem) {
    create(DocumentKind::Task, {{"title", "kept"}});
    const std::string actor = store.actor;
    close();
    const auto claim_text = [&] {
        std::ifstream in(claim_path());
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string shut = claim_text();
    ASSERT_NE(shut.find(" shut"), std::string::npos) << shut;
    std::string left_open = shut;
    left_open.replace(left_open.find(" shut"), 5, " open");
    std::ofstream(claim_path(), std::ios::trunc) << left_open;
    EXPECT_EQ(open_actor(file), actor) << "this start of the system: the count is whole";
    close();

    std::string earlier_start = claim_text();
    earlier_start.replace(earlier_start.find(" shut"), 5, " open");
    const std::size_t boot = earlier_start.find(' ', earlier_start.find(actor) + actor.size() + 1) + 1;
    earlier_start.replace(boot, 1, earlier_start[boot] == '0' ? "1" : "0");
    std::ofstream(claim_path(), std::ios::trunc) << earlier_start;
    EXPECT_NE(open_actor(file), actor) << "an earlier start of the system: writes may be lost";
}

} // namespace
} // namespace ostrel
