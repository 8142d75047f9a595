// Read-back of a built package through the Windows API, and a signed package extracted as a
// user would. The "runtime" argument is the package under test.
#include <windows.h>

#include <fstream>
#include <sstream>

#include "tests/gui/GuiDriver.h"
#include "tests/gui/MainWindowIds.h"

namespace {

using namespace gui;

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    TS_CHECK(static_cast<bool>(in));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The colour in the middle of an icon drawn at its own size.
COLORREF MiddleColour(HICON icon, int size) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    const COLORREF colour = GetPixel(dc, size / 2, size / 2);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return colour;
}

int IconWidth(HICON icon) {
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap = {};
    GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

std::string VersionString(const std::vector<char>& block, const std::string& name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string path = "\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) || !value) return "<none>";
    return std::string(value, length && value[length - 1] == '\0' ? length - 1 : length);
}

}  // namespace

// Icon, version information and manifest as Explorer and Windows read them; then the
// program still starts with its own forms and pictures.
TS_SCENARIO(face_readback) {
    const std::string package = context.runtime;
    TS_CHECK_EQ(static_cast<long long>(ExtractIconExA(package.c_str(), -1, nullptr, nullptr, 0)), 1LL);
    HICON large = nullptr, small = nullptr;
    TS_CHECK(ExtractIconExA(package.c_str(), 0, &large, &small, 1) >= 1 && large && small);
    TS_CHECK_EQ(static_cast<long long>(IconWidth(large)), 32LL);
    TS_CHECK_EQ(static_cast<long long>(IconWidth(small)), 16LL);
    // Wine scales the first picture for the small icon (as it does for a program made with
    // windres from the same file), so the 16-pixel picture is checked through LoadImage below.
    TS_CHECK_EQ(static_cast<long long>(MiddleColour(large, 32)), static_cast<long long>(RGB(255, 0, 0)));
    DestroyIcon(large);
    DestroyIcon(small);

    HMODULE module = LoadLibraryExA(package.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    TS_CHECK(module != nullptr);
    HICON named = static_cast<HICON>(LoadImageA(module, "MAINICON", IMAGE_ICON, 16, 16, 0));
    TS_CHECK(named != nullptr);
    TS_CHECK_EQ(static_cast<long long>(MiddleColour(named, 16)), static_cast<long long>(RGB(0, 0, 255)));
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    TS_CHECK(found != nullptr);
    const char* text = static_cast<const char*>(LockResource(LoadResource(module, found)));
    const std::string manifest(text, SizeofResource(module, found));
    TS_CHECK(manifest.find("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>") !=
             std::string::npos);
    TS_CHECK(manifest.find("Microsoft.Windows.Common-Controls") != std::string::npos);
    TS_CHECK(FindResourceA(module, "BANNER", MAKEINTRESOURCEA(10)) != nullptr);
    FreeLibrary(module);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(package.c_str(), &ignored);
    TS_CHECK(size > 0);
    std::vector<char> block(size);
    TS_CHECK(GetFileVersionInfoA(package.c_str(), 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    TS_CHECK(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedLength) && fixed);
    TS_CHECK_EQ(static_cast<long long>(fixed->dwFileVersionMS), 0x00030001LL);
    TS_CHECK_EQ(static_cast<long long>(fixed->dwFileVersionLS), 0x00040001LL);
    TS_CHECK_EQ(static_cast<long long>(fixed->dwProductVersionMS), 0x00030001LL);
    TS_CHECK_EQ(VersionString(block, "ProductName"), std::string("Face Product"));
    TS_CHECK_EQ(VersionString(block, "ProductVersion"), std::string("3.1.4.1"));
    TS_CHECK_EQ(VersionString(block, "FileVersion"), std::string("3.1.4.1"));
    TS_CHECK_EQ(VersionString(block, "CompanyName"), std::string("Face Company Ltd"));
    TS_CHECK_EQ(VersionString(block, "FileDescription"), std::string("The face package"));
    TS_CHECK_EQ(VersionString(block, "LegalCopyright"), std::string("(c) 2026 Face Company"));

    TProgram program(package);
    HWND main = program.WaitForMainWindow();
    TS_CHECK_EQ(Text(main), std::string("Trovesmith"));
    TS_CHECK_EQ(Text(Child(main, kTitlePanel)), std::string("Face package"));
    Screenshot(main, "face-main-window");
    Click(Child(main, kBtnClose));
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 0LL);
}

// A package signed after building reads its sections past the signature and extracts them.
TS_SCENARIO(signed_extract) {
    TProgram program(context.runtime);
    HWND main = program.WaitForMainWindow();
    TS_CHECK_EQ(Text(Child(main, kTitlePanel)), std::string("Signed package"));
    Click(Child(main, kBtnExtract));
    TS_CHECK_EQ(static_cast<long long>(program.WaitForExit()), 0LL);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string files = context.outDir + "\\files\\";
    TS_CHECK_EQ(FileText(std::string(temp) + "readme.txt"), FileText(files + "readme.txt"));
    TS_CHECK_EQ(FileText(std::string(temp) + "signed\\readme.txt"), FileText(files + "readme.txt"));
    TS_CHECK_EQ(FileText(std::string(temp) + "signed\\docs\\manual.txt"), FileText(files + "docs\\manual.txt"));
}
