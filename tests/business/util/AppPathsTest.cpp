/*
 * Checks where AppPaths puts the application's folders, which permissions folders and files
 * receive, how files are replaced and how resources are looked up. The tests rely on the XDG
 * variables pointing below TestEnvironment::tempRoot(). Environment variables, the umask and the
 * first resource root belong to the whole process, so each test that changes one puts it back
 * before it ends.
 */
#include "TestEnvironment.h"
#include "util/AppPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Keeps the set-id and sticky bits besides the usual nine, so an unexpected special bit also fails
// the comparison.
mode_t modeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Copies the stream buffer whole, so NUL bytes and line ends survive. A file that cannot be opened
// reads as an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Sets the umask for one scope, so that modes are shown not to depend on it.
class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

}  // namespace

TEST(AppPaths, FoldersFollowTheXdgVariables)
{
    const std::string root = TestEnvironment::tempRoot();
    EXPECT_EQ(AppPaths::configDirectory(), root + "/config/norvo-air");
    EXPECT_EQ(AppPaths::dataDirectory(), root + "/data/norvo-air");
    EXPECT_EQ(AppPaths::cacheDirectory(), root + "/cache/norvo-air");
    EXPECT_EQ(AppPaths::documentPath("rozevuz.sqlite"), root + "/data/norvo-air/rozevuz.sqlite");
}

TEST(AppPaths, RelativeXdgVariableFallsBackToTheHomeFolder)
{
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/tmp";
    // A relative value would depend on the current working directory, so it is ignored in favour
    // of the home folder.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(AppPaths::configDirectory(), home + "/.config/norvo-air");
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST(AppPaths, DataAndCacheFoldersAreOwnerOnlyWhateverTheUmask)
{
    // With a umask of 0 nothing is masked out, so a mode of 0700 can only come from AppPaths
    // itself.
    Umask open(0);
    EXPECT_EQ(modeOf(AppPaths::dataDirectory()), 0700u);
    EXPECT_EQ(modeOf(AppPaths::cacheDirectory()), 0700u);
    // A folder left open by someone else is closed again.
    ::chmod(AppPaths::dataDirectory().c_str(), 0755);
    // The call to dataDirectory() in the argument runs before stat and sets 0755 back to 0700, so
    // the mode is restored on use and not only at creation.
    EXPECT_EQ(modeOf(AppPaths::dataDirectory()), 0700u);
}

TEST(AppPaths, AtomicWriteMakesAnOwnerOnlyFileAndReplacesContents)
{
    Umask open(0);
    const std::string path = AppPaths::documentPath("file.txt");
    ASSERT_TRUE(AppPaths::writeFileAtomically(path, "first"));
    EXPECT_EQ(readFile(path), "first");
    EXPECT_EQ(modeOf(path), 0600u);
    // The length 15 is given because a string built from the literal alone would end at the NUL
    // after six characters.
    ASSERT_TRUE(AppPaths::writeFileAtomically(path, std::string("second\0with nul", 15)));
    EXPECT_EQ(readFile(path), std::string("second\0with nul", 15));
    EXPECT_EQ(modeOf(path), 0600u);
    // No temporary file is left behind.
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(AppPaths::dataDirectory()))
        files += item.path().filename().string().starts_with("file.txt") ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST(AppPaths, AtomicWriteIntoAMissingFolderFails)
{
    // Missing parent folders are not created; the caller must make them first.
    EXPECT_FALSE(AppPaths::writeFileAtomically(TestEnvironment::tempRoot() + "/no/such/folder/file", "x"));
}

TEST(AppPaths, ResourcePathSearchesTheOverrideFolderFirst)
{
    // Looked up before the override is set, to show that a shipped file exists which the custom
    // one then hides.
    const std::string shipped = AppPaths::resourcePath("strings/en/common.json");
    ASSERT_FALSE(shipped.empty());
    EXPECT_TRUE(std::filesystem::exists(shipped));

    const std::string custom = TestEnvironment::tempRoot() + "/custom";
    std::filesystem::create_directories(custom + "/strings/en");
    std::ofstream(custom + "/strings/en/common.json") << "{}";
    AppPaths::setFirstResourceRoot(custom);
    EXPECT_EQ(AppPaths::resourcePath("strings/en/common.json"), custom + "/strings/en/common.json");
    // Not in the override folder: the later folders still serve it.
    EXPECT_EQ(AppPaths::resourcePath("sysInfo.plist").empty(), false);
    // The root would otherwise stay set for later tests in this process.
    AppPaths::setFirstResourceRoot({});
}

TEST(AppPaths, ResourcePathRefusesPathsLeavingTheResourceFolders)
{
    // Covers an empty path, an absolute one, a leading climb and a climb hidden in the middle:
    // strings/../../x comes out one level above the root. A file that merely does not exist gives
    // the same empty result, so callers cannot tell the two apart.
    for (const char* path : {"", "/etc/passwd", "../resources/sysInfo.plist", "strings/../../x", "no-such-file"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(AppPaths::resourcePath(path), "");
    }
}
