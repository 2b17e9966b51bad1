/*
 * Serves resources from a plain folder whose uires.idx file lists them by type and name. Init
 * picks the folder and reads the index into m_files, which HasResource and GetRawBuffer then
 * search with the same _Key. Only the paths are held in memory; a file's bytes are read anew on
 * each GetRawBuffer call. Until Init succeeds, lookups find nothing.
 */
#include "SResProviderFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

#include <windows.h>

#include "Loglane.h"

namespace SOUI {

namespace fs = std::filesystem;

BOOL CreateResProvider(BUILTIN_RESTYPE resType, IObjRef** pObj) {
    if (!pObj) {
        return FALSE;
    }
    switch (resType) {
        case RES_PE:
        case RES_FILE:
            *pObj = new SResProviderFiles(resType);
            return TRUE;
    }
    *pObj = nullptr;
    return FALSE;
}

SStringW SResProviderFiles::DefaultResDir() {
    // KES_RES_DIR wins over the search and is returned unchecked; set but empty, it counts as not
    // set.
    if (const char* env = getenv("KES_RES_DIR")) {
        if (*env) {
            return S_CA2W(env);
        }
    }
    std::error_code ec;
    fs::path exe = KesWin32::GetProgramPath();
    if (exe.empty()) {
        return SStringW();
    }
    // Climbs from the program's folder towards the root: for /opt/app/bin/prog it tries
    // /opt/app/bin/res, then /opt/app/res, and so on. The index file must be there, so an
    // unrelated folder named res does not match.
    for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "res" / "uires.idx", ec)) {
            return S_CA2W((dir / "res").string());
        }
        // The root is its own parent path, so without this check the loop would never end.
        if (dir == dir.root_path()) {
            break;
        }
    }
    return SStringW();
}

SStringW SResProviderFiles::_Key(const wchar_t* type, const wchar_t* name) {
    SStringW t(type);
    // Only the type is folded to lower case; names stay case-sensitive. "Values" with "string"
    // gives the key "values:string".
    t.MakeLower();
    return t + L":" + SStringW(name);
}

BOOL SResProviderFiles::Init(WPARAM wParam, LPARAM /*lParam*/) {
    // Emptied first, so a failed Init leaves no entries from an earlier folder.
    m_files.clear();
    // A module handle (RES_PE) says nothing about where the files are: the
    // resource module of this platform is the program's res folder.
    SStringW folder;
    // wParam is read as a folder path for RES_FILE alone; a null or empty path falls back to
    // DefaultResDir.
    const wchar_t* given = m_kind == RES_FILE ? reinterpret_cast<const wchar_t*>(wParam) : nullptr;
    std::error_code ec;
    if (given && *given) {
        if (!fs::is_directory(fs::path(S_CW2A(given)), ec)) {
            Loglane::ErrorLog("SResProviderFiles::Init: %s is no folder", S_CW2A(given).c_str());
            return FALSE;
        }
        folder = given;
    } else {
        folder = DefaultResDir();
    }
    if (folder.empty()) {
        Loglane::ErrorLog("SResProviderFiles::Init: no resource folder (set KES_RES_DIR)");
        return FALSE;
    }
    m_folder = folder;
    fs::path idx = fs::path(S_CW2A(folder)) / "uires.idx";
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_file(idx.c_str());
    if (!res) {
        Loglane::ErrorLog("SResProviderFiles::Init: cannot read %s (%s)", idx.c_str(), res.description());
        return FALSE;
    }
    for (pugi::xml_node type : doc.child("resource").children()) {
        SStringW typeName = S_CA2W(type.name());
        // When a type and name occur twice, the later entry replaces the earlier one.
        for (pugi::xml_node file : type.children("file")) {
            m_files[_Key(typeName.c_str(), S_CA2W(file.attribute("name").value()).c_str())] =
                S_CA2W(file.attribute("path").value());
        }
    }
    return TRUE;
}

BOOL SResProviderFiles::HasResource(const wchar_t* pszType, const wchar_t* pszResName) {
    if (!pszType || !pszResName) {
        return FALSE;
    }
    return m_files.count(_Key(pszType, pszResName)) ? TRUE : FALSE;
}

BOOL SResProviderFiles::GetRawBuffer(const wchar_t* pszType, const wchar_t* pszResName, std::string* out) {
    if (!pszType || !pszResName || !out) {
        return FALSE;
    }
    auto it = m_files.find(_Key(pszType, pszResName));
    if (it == m_files.end()) {
        return FALSE;
    }
    fs::path rel = fs::path(S_CW2A(it->second));
    // Binary mode keeps the bytes unchanged, as images and other non-text resources need.
    std::ifstream in(fs::path(S_CW2A(m_folder)) / rel, std::ios::binary);
    if (!in) {
        Loglane::ErrorLog("SResProviderFiles: cannot open %s", rel.c_str());
        return FALSE;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return TRUE;
}

}  // namespace SOUI
