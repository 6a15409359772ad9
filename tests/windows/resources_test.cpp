// What Windows reads from the executable besides its code: the manifest and
// the version information, and what the manifest makes of the running program.
#include "ProgramUnderTest.h"

#include <psapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Looks a name up in the string table for language 0409, US English, and code page 04B0, Unicode.
// The value found points into info's own buffer, so it is returned as a copy; a missing name gives
// an empty string.
std::string VersionString(const std::vector<char>& info, const char* name)
{
    char* value = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || !value)
        return {};
    return std::string(value);
}

TEST(WindowsExecutableResourcesTest, VersionInformationFillsTheDetailsTab)
{
    const std::string exe = BuildFolder() + "cpuidview.exe";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(exe.c_str(), 0, size, info.data()));
    EXPECT_EQ(VersionString(info, "ProductName"), "cpuidview");
    EXPECT_EQ(VersionString(info, "ProductVersion"), "1.0");
    EXPECT_EQ(VersionString(info, "FileVersion"), "1.0");
    EXPECT_FALSE(VersionString(info, "FileDescription").empty());

    // The root block "\\" is the fixed, binary part of the version data. The pointer leads into
    // info, so it is valid only as long as that vector and is not freed.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // The high word is the major number and the low word the minor one, so 0x00010000 reads as
    // 1.0.
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u); // 1.0
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST(WindowsExecutableResourcesTest, TheManifestAsksForStylesVersionsAndPerMonitorDpi)
{
    // Mapped as data, the executable's resources can be read without running any of its code.
    HMODULE exe = LoadLibraryExA((BuildFolder() + "cpuidview.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(exe);
    HRSRC found = FindResourceA(exe, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)); // RT_MANIFEST
    ASSERT_TRUE(found);
    // The resource is not null-terminated, so its length comes from SizeofResource. The string
    // takes a copy before FreeLibrary unmaps the bytes.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(exe, found))),
                               SizeofResource(exe, found));
    FreeLibrary(exe);
    // These are plain substring searches, so the spacing and attribute order in the manifest have
    // to match as well.
    for (const char* wanted : {
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             "{e2011457-1546-43c5-a5fe-008deee3d3f0}", // Vista
             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", // 7
             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", // 8
             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", // 8.1
             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", // 10 and 11
             ">true/pm</dpiAware>",
             ">PerMonitorV2, PerMonitor</dpiAwareness>",
         })
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted;
}

// The manifest takes effect: the program's controls come from version 6 of
// the common controls, which the system keeps in its side-by-side store.
TEST(WindowsExecutableResourcesTest, TheRunningProgramUsesCommonControlsSix)
{
    ProgramUnderTest program("cpuidview.exe");
    // Once the form is up, the libraries it needs for its controls have been loaded and can be
    // listed.
    ASSERT_TRUE(program.WaitForWindow("Form1"));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, program.ProcessId());
    ASSERT_TRUE(process);
    HMODULE modules[512];
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcessModules(process, modules, sizeof modules, &needed));
    std::string comctl;
    // The size comes back in bytes, hence the division to get the number of modules.
    for (DWORD i = 0; i < needed / sizeof(HMODULE); ++i) {
        char path[MAX_PATH] = {};
        GetModuleFileNameExA(process, modules[i], path, MAX_PATH);
        std::string lower(path);
        // Windows paths ignore case, so the path is lowered before searching. The cast to unsigned
        // char is needed because std::tolower is undefined for negative values.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower.find("comctl32.dll") != std::string::npos)
            comctl = lower;
    }
    CloseHandle(process);
    ASSERT_FALSE(comctl.empty()) << "the common controls are not loaded";
    // The store's folder name carries the assembly's name, key token and version, so the "_6."
    // accepts any version 6 build and rejects a copy loaded from the system folder.
    EXPECT_NE(comctl.find("common-controls_6595b64144ccf1df_6."), std::string::npos) << comctl;
}

} // namespace
