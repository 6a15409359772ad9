// What `cmake --install` puts on a desktop: the menu entry and the icon
// theme's PNGs, wherever the prefix says.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs `cmake --install` through a shell into a fresh folder under /tmp, then reads back what
// landed there. Each test builds an Installation, whose constructor does the install, and has to
// check Install().status before trusting any file. File() maps a path inside the prefix to its
// place on disk, staged or not; ReadEntry and ExecProgram then take the menu entry apart, while
// ReadPng decodes icons for pixel checks. A status of -1 means the command did not start or did
// not exit by itself.
struct Command {
    int status = -1;
    std::string output; // standard output and standard error together
};

// Makes one shell word: nothing is special inside single quotes except the quote itself, so that
// one closes the string, adds an escaped quote and reopens it. For example, it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

Command Shell(const std::string& command)
{
    Command result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    // Reads to the end before pclose, so a command with much output cannot block on a full pipe.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.output.append(buffer, got);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A fresh folder for one installation, removed afterwards.
class Installation {
public:
    // A failed install is only recorded in install_, as a constructor has no result to return. An
    // empty destDir leaves stage_ empty, which is how File() knows that nothing was staged.
    explicit Installation(const std::string& prefixName, const std::string& destDir = {})
    {
        char pattern[] = "/tmp/cpuidview-install-XXXXXX";
        root_ = mkdtemp(pattern);
        prefix_ = (root_ / prefixName).string();
        stage_ = destDir.empty() ? fs::path() : root_ / destDir;
        const std::string env = destDir.empty() ? "" : "DESTDIR=" + Quoted(stage_.string()) + " ";
        install_ = Shell(env + Quoted(CMAKE_COMMAND) + " --install " + Quoted(BUILD_DIR) + " --prefix " + Quoted(prefix_));
    }
    ~Installation() { fs::remove_all(root_); }

    const Command& Install() const { return install_; }
    const std::string& Prefix() const { return prefix_; }
    // Where a file of the prefix is on disk now (under DESTDIR if staged).
    fs::path File(const std::string& relative) const
    {
        // relative_path() drops the leading slash; joining an absolute path to stage_ would
        // discard stage_. With root R and stage "stage", prefix R/usr is found at R/stage/R/usr.
        return (stage_.empty() ? fs::path(prefix_) : stage_ / fs::path(prefix_).relative_path()) / relative;
    }
    fs::path Entry() const { return File("share/applications/cpuidview.desktop"); }

private:
    fs::path root_, stage_;
    std::string prefix_;
    Command install_;
};

// Group headers have no equals sign and fall away, and a key that occurs twice keeps its last
// value.
std::map<std::string, std::string> ReadEntry(const fs::path& file)
{
    std::map<std::string, std::string> keys;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (const auto equals = line.find('='); equals != std::string::npos && line[0] != '#')
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    return keys;
}

// The Exec key's first word as the desktop reads it: the string's escapes
// first, then the command line's quoting, then doubled percent signs.
std::string ExecProgram(const std::string& exec)
{
    std::string unescaped;
    // Each backslash gives way to the character after it, so \\$ in the file becomes \$ here and $
    // once the quoted word is read below.
    for (std::size_t i = 0; i < exec.size(); ++i)
        unescaped += exec[i] == '\\' && i + 1 < exec.size() ? exec[++i] : exec[i];
    // Searching on from at + 1 steps past the percent sign that was kept, so %%%% becomes %% and
    // not a single %.
    for (std::size_t at = unescaped.find("%%"); at != std::string::npos; at = unescaped.find("%%", at + 1))
        unescaped.erase(at, 1);
    if (unescaped.empty() || unescaped[0] != '"')
        return unescaped.substr(0, unescaped.find(' '));
    std::string word;
    for (std::size_t i = 1; i < unescaped.size() && unescaped[i] != '"'; ++i)
        word += unescaped[i] == '\\' ? unescaped[++i] : unescaped[i];
    return word;
}

struct Rgba {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    unsigned Pixel(int x, int y) const
    {
        const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                          static_cast<std::size_t>(x)) * 4];
        // Packs RGBA bytes as 0xAARRGGBB, so opaque black is 0xFF000000. Alpha is widened to
        // unsigned first because 255 << 24 does not fit an int.
        return static_cast<unsigned>(p[3]) << 24 | p[0] << 16 | p[1] << 8 | p[2];
    }
};

Rgba ReadPng(const fs::path& file)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgba out;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return out;
    image.format = PNG_FORMAT_RGBA;
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    // The size is set only after a complete decode, so an unreadable file keeps width 0 and fails
    // the caller's size check.
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        out.width = static_cast<int>(image.width);
        out.height = static_cast<int>(image.height);
    }
    return out;
}

TEST(DesktopEntryTest, NamesTheProgramWhereThePrefixPutIt)
{
    Installation installed("opt/cpuidview");
    ASSERT_EQ(installed.Install().status, 0) << installed.Install().output;
    ASSERT_TRUE(fs::exists(installed.File("bin/cpuidview")));
    // Not const, because operator[] adds missing keys: an absent one compares as empty and fails
    // its check instead of throwing.
    auto entry = ReadEntry(installed.Entry());
    EXPECT_EQ(entry["Exec"], installed.Prefix() + "/bin/cpuidview");
    EXPECT_EQ(entry["Icon"], "cpuidview");
    EXPECT_EQ(entry["StartupWMClass"], "Cpuidview");
    EXPECT_EQ(entry["Type"], "Application");
    std::ifstream in(installed.Entry());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("/usr/local"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(installed.File("share/pixmaps")));

    const Command check = Shell("desktop-file-validate " + Quoted(installed.Entry().string()));
    EXPECT_EQ(check.status, 0);
    // Also catches remarks the validator prints while still exiting with 0.
    EXPECT_EQ(check.output, "");
}

TEST(DesktopEntryTest, APrefixWithSpacesAndSignsIsQuotedForTheDesktop)
{
    // Holds characters special to the shell, to the entry's quoting or to its percent codes, so
    // each layer must escape them correctly for the path to survive.
    Installation installed("my apps/$HOME's \"tools\" `x` 100%");
    ASSERT_EQ(installed.Install().status, 0) << installed.Install().output;
    const auto entry = ReadEntry(installed.Entry());
    EXPECT_EQ(ExecProgram(entry.at("Exec")), installed.Prefix() + "/bin/cpuidview") << entry.at("Exec");
    EXPECT_TRUE(fs::exists(ExecProgram(entry.at("Exec"))));
    const Command check = Shell("desktop-file-validate " + Quoted(installed.Entry().string()));
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.output, "");
}

TEST(DesktopEntryTest, AStagedInstallNamesTheFinalPlace)
{
    Installation installed("usr", "stage");
    ASSERT_EQ(installed.Install().status, 0) << installed.Install().output;
    const auto entry = ReadEntry(installed.Entry());
    EXPECT_EQ(entry.at("Exec"), installed.Prefix() + "/bin/cpuidview");
    // The real prefix must stay empty, since DESTDIR redirects every file below the stage.
    EXPECT_FALSE(fs::exists(installed.Prefix() + "/share/applications/cpuidview.desktop"));
}

TEST(DesktopEntryTest, TheIconThemeGetsTheProgramsIconAsPngs)
{
    Installation installed("usr");
    ASSERT_EQ(installed.Install().status, 0) << installed.Install().output;
    for (int size : {32, 64, 128, 256}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const Rgba png = ReadPng(installed.File("share/icons/hicolor/" + folder + "/apps/cpuidview.png"));
        // Must stop the test on a mismatch, as Pixel() does not check its indexes.
        ASSERT_EQ(png.width, size) << folder;
        ASSERT_EQ(png.height, size) << folder;
        // Positions below are on a 32 by 32 grid. At size 64 the scale is 2, so the dot at 6,6
        // covers pixels 12 and 13 both ways.
        const int scale = size / 32;
        // The same pixels the window's icon shows, each a square of them.
        for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
                EXPECT_EQ(png.Pixel(0 * scale + dx, 0 * scale + dy) >> 24, 0u) << folder; // transparent corner
                EXPECT_EQ(png.Pixel(6 * scale + dx, 6 * scale + dy), 0xFFFFFFFFu) << folder; // the white dot
                EXPECT_EQ(png.Pixel(4 * scale + dx, 16 * scale + dy), 0xFF000000u) << folder; // black edge
            }
    }
}

} // namespace
