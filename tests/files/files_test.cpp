// SPDX-License-Identifier: MIT
// The files of the platform as setup, import and the door use them, in this process and with only
// the C++ library beside them, so that the same tests run on every platform: the temporary names,
// a replacement, the sweep of what killed replacements left, and files that close themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "platform/temporary_files.hpp"
#include "tests/support/cases.hpp"

namespace {

using support::PrintTo;

// ---------------------------------------------------------------------------------------------
// The names

// The temporary names a save gives VELMORA.INI: each names its maker, and check finds them all.
TEST(TemporaryNames, NameTheirMakerAndNoOneElse) {
    for (std::uint32_t owner : {1u, 2u, 300u, 32767u, 65536u, 4194303u}) {
        for (unsigned draw = 0; draw < temporary_files::draws_per_owner; ++draw) {
            char name[sizeof "dir/VELMORA.INI.abcdef"];
            temporary_files::make_name(name, "dir/VELMORA.INI", owner, draw);
            const std::string_view file = std::string_view(name).substr(4);
            SCOPED_TRACE(file);
            EXPECT_TRUE(temporary_files::is_temporary_name(file, "VELMORA.INI"));
            EXPECT_EQ(temporary_files::owner_of(file, "VELMORA.INI"), owner);
        }
    }
    // Names the operator might give a copy: temporary-looking, but nobody's.
    for (std::string_view name : {"VELMORA.INI.backup", "VELMORA.INI.BACKUP", "VELMORA.INI.old123",
                                  "VELMORA.INI.a1B2c3", "VELMORA.INI.aaaaaa", "VELMORA.INI.000000"}) {
        EXPECT_TRUE(temporary_files::is_temporary_name(name, "VELMORA.INI")) << name;
        EXPECT_EQ(temporary_files::owner_of(name, "VELMORA.INI"), std::nullopt) << name;
    }
    for (std::string_view name : {"VELMORA.INI.abcde", "VELMORA.INI.abcdefg", "VELMORA.INI_abcdef",
                                  "VELMORA.INI.abc-ef", "VELMORA.IN.abcdef"})
        EXPECT_FALSE(temporary_files::is_temporary_name(name, "VELMORA.INI")) << name;
}

// An id too large for the six letters (Windows has them) is written as owner 0, which names no
// process, and never as another process's id, whose file a sweep could then take for its own.
TEST(TemporaryNames, AnIdTooLargeIsOwnerZero) {
    for (std::uint32_t owner : {4194304u, 4194308u, 0x40000000u, 0xFFFFFFFCu}) {
        for (unsigned draw = 0; draw < temporary_files::draws_per_owner; ++draw) {
            char name[sizeof "VELMORA.INI.abcdef"];
            temporary_files::make_name(name, "VELMORA.INI", owner, draw);
            EXPECT_EQ(temporary_files::owner_of(name, "VELMORA.INI"), 0u) << owner;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// A directory of the test's own

class FilesDirectory : public testing::Test {
protected:
    void SetUp() override {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("velmora-files-" + std::to_string(process::id()) + "-" + test->name());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    void TearDown() override {
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add);
        std::filesystem::remove_all(path_);
    }
    std::string file(std::string_view name) const { return (path_ / name).string(); }
    void write(std::string_view name, std::string_view contents) const {
        std::ofstream(path_ / name, std::ios::binary) << contents;
    }
    std::string contents(std::string_view name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names in the directory, through the platform's own listing, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        EXPECT_TRUE(files::for_each_name(path_.string().c_str(),
                                         [&found](const char* name) { found.push_back(name); }));
        std::sort(found.begin(), found.end());
        return found;
    }

    std::filesystem::path path_;
};

// ---------------------------------------------------------------------------------------------
// Files that close themselves

using FileHandle = FilesDirectory;

TEST_F(FileHandle, OpensOnlyARegularFileAndSaysWhyNot) {
    write("VELMORA.0", "#one#two#");
    std::filesystem::create_directory(path_ / "VELMORA.1");
    const files::File regular = files::open_regular(file("VELMORA.0").c_str());
    ASSERT_TRUE(regular.is_open());
    EXPECT_EQ(regular.failure(), 0);
    EXPECT_TRUE(files::is_regular(regular.descriptor()));
    EXPECT_EQ(files::size_of(regular.descriptor()), 9);

    const files::File directory = files::open_regular(file("VELMORA.1").c_str());
    EXPECT_FALSE(directory.is_open());
    EXPECT_EQ(directory.failure(), files::not_regular);
    EXPECT_STREQ(files::failure_reason(directory.failure(), 0), "not a regular file");
    errno = 0;
    const files::File missing = files::open_regular(file("VELMORA.2").c_str());
    EXPECT_EQ(missing.failure(), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_STREQ(files::failure_reason(missing.failure(), ENOENT), std::strerror(ENOENT));
}

// A file goes with its last owner: moved on, it stays open; gone, it lets go of the file, which
// can then be removed (on Windows, only a closed file can).
TEST_F(FileHandle, ClosesOnceWithItsLastOwner) {
    write("VELMORA.0", "#one#two#");
    std::optional<files::File> last;
    {
        files::File first = files::open_input(file("VELMORA.0").c_str());
        ASSERT_TRUE(first.is_open());
        const int descriptor = first.descriptor();
        files::File second = std::move(first);
        EXPECT_FALSE(first.is_open());
        EXPECT_EQ(second.descriptor(), descriptor);
        last.emplace(std::move(second));
    }
    EXPECT_TRUE(files::is_regular(last->descriptor()));
    const int descriptor = last->descriptor();
    errno = 0;
    last.reset();
    EXPECT_EQ(errno, 0) << "closing is no failure";
    EXPECT_FALSE(files::is_regular(descriptor)) << "the descriptor is closed";
    std::error_code error;
    EXPECT_TRUE(std::filesystem::remove(path_ / "VELMORA.0", error)) << error.message();
}

// ---------------------------------------------------------------------------------------------
// A replacement

using Replacing = FilesDirectory;

TEST_F(Replacing, PutsTheWholeNewFileInPlaceAndLeavesNothingElse) {
    write("VELMORA.INI", "1 1 1 1 0 1 2");
    EXPECT_TRUE(files::replace_file(file("VELMORA.INI").c_str(), "0 0 0 0 0 0 1"));
    EXPECT_EQ(contents("VELMORA.INI"), "0 0 0 0 0 0 1");
    EXPECT_TRUE(files::replace_file(file("NEW.INI").c_str(), "made"));
    EXPECT_EQ(contents("NEW.INI"), "made");
    EXPECT_EQ(names(), (std::vector<std::string>{"NEW.INI", "VELMORA.INI"}));
}

TEST_F(Replacing, ACancelledOneLeavesTheOldFileAndNothingElse) {
    write("VELMORA.INI", "old");
    files::Replacement replacement;
    ASSERT_TRUE(files::start_replacement(replacement, file("VELMORA.INI").c_str()));
    ASSERT_TRUE(files::write_replacement(replacement, "new", 3));
    files::cancel_replacement(replacement);
    EXPECT_EQ(contents("VELMORA.INI"), "old");
    EXPECT_EQ(names(), std::vector<std::string>{"VELMORA.INI"});
    errno = 0;
    EXPECT_FALSE(files::finish_replacement(replacement)) << "a cancelled one is over";
    EXPECT_EQ(errno, EBADF);
}

// ---------------------------------------------------------------------------------------------
// What killed replacements left

// An id under which no process runs now.
std::uint32_t ended_process() {
    for (std::uint32_t id = 4194300; id > 1000; id -= 4)
        if (!process::runs(id)) return id;
    ADD_FAILURE() << "every id runs";
    return 0;
}

// Another process that runs now.
std::uint32_t running_process() {
    for (std::uint32_t id = 1; id < 1000000; ++id)
        if (id != process::id() && process::runs(id)) return id;
    ADD_FAILURE() << "no other process runs";
    return 0;
}

// The temporary name a replacement by process owner gives VELMORA.INI, without the directory.
std::string temporary_name_of(std::uint32_t owner, unsigned draw) {
    char name[sizeof "VELMORA.INI.abcdef"];
    temporary_files::make_name(name, "VELMORA.INI", owner, draw);
    return name;
}

struct LeftFile {
    const char* name;
    std::string (*file)();  // the name the file was left under
    bool removed;           // by the next replacement
};

const LeftFile left_files[] = {
    {"ByAnEndedMaker", [] { return temporary_name_of(ended_process(), 0); }, true},
    {"ByAnEndedMakersSecondDraw", [] { return temporary_name_of(ended_process(), 1); }, true},
    // A process that runs under the id of one that was killed mid-save, long ago, made none of
    // that one's files: they are not on its list.
    {"UnderThisIdNeverListed", [] { return temporary_name_of(process::id(), 0); }, true},
    {"ByAMakerThatRuns", [] { return temporary_name_of(running_process(), 1); }, false},
    {"ByTheOperator", [] { return std::string("VELMORA.INI.backup"); }, false},
    {"ByTheOperatorAsOld", [] { return std::string("VELMORA.INI.old123"); }, false},
    {"BesideAnotherFile", [] { return "VELMORA.0" + temporary_name_of(ended_process(), 0).substr(11); },
     false},
};

class Sweep : public FilesDirectory, public testing::WithParamInterface<LeftFile> {};

// The next replacement of the file removes what a killed one left, and nothing else.
TEST_P(Sweep, RemovesOnlyWhatEndedReplacementsOfThisFileLeft) {
    const LeftFile& row = GetParam();
    const std::string left = row.file();
    write("VELMORA.INI", "1 1 1 1 0 1 2");
    write(left, "1 1 1 1 1 1 3");
    ASSERT_TRUE(files::replace_file(file("VELMORA.INI").c_str(), "0 0 0 0 0 0 1"));
    EXPECT_EQ(contents("VELMORA.INI"), "0 0 0 0 0 0 1");
    std::vector<std::string> expected = {"VELMORA.INI"};
    if (!row.removed) expected.push_back(left);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected) << left;
}

INSTANTIATE_TEST_SUITE_P(LeftFiles, Sweep, testing::ValuesIn(left_files), support::case_name);

}  // namespace
