// What a person sees comes from the resources: every string resource is a
// real text, every reference a layout or the code makes resolves, and every
// skin has a picture that decodes into its states. The audit below reads the
// program's res folder (and the code's skin and string names) as the
// resource provider and the painter read them, and lists what is wrong, by
// name; the fixtures show that each kind of fault is caught.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CTempFolder.h"
#include "SApngDecoder.h"
#include "SWindowPainter.h"
#include "souistd.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened gives an empty string, which the callers treat as a
// missing picture. Binary mode keeps the bytes of pictures as they are on every platform.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The parameter is an unsigned char because tolower is undefined for negative values, which a
// plain char above 127 may have.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Collects every fault as one line of text instead of stopping at the first. The readers fill the
// sets of known names, and the checks of layouts and code look names up in those sets, so the
// readers have to run first. The order of the findings is the order of these steps, and
// AuditNamesEachFault compares it line by line.
class CResourceAudit {
public:
    // Audits the res folder `res`; the sources under `codeDirs` add the skin
    // and string names that the code sets.
    std::vector<std::string> Run(const fs::path& res, const std::vector<fs::path>& codeDirs) {
        m_res = res;
        m_findings.clear();
        _ReadIndex();
        _ReadStrings();
        _ReadColors();
        _CheckSkins();
        // The index is a sorted map, so layouts are checked in the order of their keys. rfind with
        // position 0 tests for a prefix; the type part of a key is in lower case, so "LAYOUT" in
        // the index matches "layout:".
        for (const auto& [key, path] : m_index) {
            if (key.rfind("layout:", 0) == 0 || key.rfind("smenu:", 0) == 0) {
                _CheckLayout(path);
            }
        }
        for (const fs::path& dir : codeDirs) {
            _CheckCode(dir);
        }
        return m_findings;
    }

private:
    void _Find(const std::string& what) { m_findings.push_back(what); }

    // Fills m_index with keys such as "png:good": the type in lower case, the name as written.
    // Without a readable index the audit still goes on, and each skin is then reported as not
    // listed.
    void _ReadIndex() {
        pugi::xml_document doc;
        if (!doc.load_file((m_res / "uires.idx").c_str())) {
            _Find("uires.idx does not read");
            return;
        }
        for (pugi::xml_node type : doc.child("resource").children()) {
            for (pugi::xml_node file : type.children("file")) {
                // The provider keeps the last of two lines with one name:
                // an old stand-in listed again would hide a picture.
                std::string key = Lower(type.name()) + ":" + file.attribute("name").value();
                // emplace leaves the first entry in place, so a name listed twice is reported once
                // and the later checks use the first path.
                if (!m_index.emplace(key, file.attribute("path").value()).second) {
                    _Find("uires.idx lists " + key + " twice");
                }
            }
        }
    }

    void _ReadStrings() {
        pugi::xml_document doc;
        if (!doc.load_file((m_res / "values/string.xml").c_str())) {
            _Find("values/string.xml does not read");
            return;
        }
        // A missing "string" root gives a null node without children, so the loop simply does not
        // run.
        for (pugi::xml_node node : doc.child("string").children()) {
            std::string key = node.name(), text = node.attribute("value").value();
            // A placeholder is a text that only repeats its key with spaces for underscores:
            // login_title_student with the value "login title student" is one. The comparison is
            // exact, so a text that differs in case passes.
            std::string spoken = key;
            std::replace(spoken.begin(), spoken.end(), '_', ' ');
            if (text.find_first_not_of(" \t") == std::string::npos) {
                _Find("string " + key + ": empty text");
            } else if (text == spoken) {
                _Find("string " + key + ": placeholder text \"" + text + "\"");
            }
            // The name is kept even if its text was faulty: references to it do resolve, and the
            // one fault is not listed again at every use.
            m_strings.insert(key);
        }
    }

    // A color.xml that does not read is no finding of its own, but then every "@color/..."
    // reference fails to resolve.
    void _ReadColors() {
        pugi::xml_document doc;
        if (doc.load_file((m_res / "values/color.xml").c_str())) {
            for (pugi::xml_node node : doc.child("color").children()) {
                m_colors.insert(node.name());
            }
        }
    }

    // Follows each skin from its src through the index to the file's bytes and decodes them. A
    // skin gets at most one finding here, because each failed step goes on to the next skin.
    void _CheckSkins() {
        pugi::xml_document doc;
        if (!doc.load_file((m_res / "values/skin.xml").c_str())) {
            _Find("values/skin.xml does not read");
            return;
        }
        for (pugi::xml_node node : doc.child("skin").children()) {
            std::string name = node.attribute("name").value(), src = node.attribute("src").value();
            // Entered before its picture is checked, so a skin with a broken picture is reported
            // here once and not again by every layout or source that names it.
            m_skins.insert(name);
            // "PNG:good" becomes the key "png:good"; the colon stays with the second part. A src
            // without a colon looks up the empty key, which is never in the index because each key
            // holds a colon.
            size_t colon = src.find(':');
            auto file = m_index.find(
                colon == std::string::npos ? "" : Lower(src.substr(0, colon)) + src.substr(colon));
            if (file == m_index.end()) {
                _Find("skin " + name + ": its picture \"" + src + "\" is not in uires.idx");
                continue;
            }
            std::string bytes = ReadFile(m_res / file->second);
            // Only the element name tells an animation from a picture strip; the type in src does
            // not matter, so a gif skin whose entry points to a PNG file fails to load as a GIF.
            if (std::string(node.name()) == "gif") {
                // An animation: every frame of the GIF decodes.
                SOUI::SAutoRefPtr<SOUI::SSkinGif> gif(new SOUI::SSkinGif(), false);
                if (bytes.empty() || gif->LoadFromMemory(bytes) == 0) {
                    _Find("skin " + name + ": its animation " + file->second + " is missing or no GIF");
                } else {
                    // Only animations that load get in here. A gif that failed is still in
                    // m_skins, which lets _CheckLayout tell a skin that is no animation from an
                    // unknown one.
                    m_animations.insert(name);
                }
                continue;
            }
            SOUI::SApngDecoder picture;
            if (bytes.empty() || !picture.Load(std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
                _Find("skin " + name + ": its picture " + file->second + " is missing or does not decode");
                continue;
            }
            // A skin without a states attribute is a single picture.
            const int states = node.attribute("states").as_int(1);
            // The test for states below 1 has to come first, since it keeps the two divisions from
            // dividing by zero. A strip 112 pixels wide holds 4 states of 28, but not 3, as one
            // pixel is left over; a state narrower than 2 pixels is refused as well.
            if (states < 1 || picture.GetWidth() % states != 0 || picture.GetWidth() / states < 2) {
                _Find("skin " + name + ": " + std::to_string(picture.GetWidth()) + " pixels do not hold " +
                      std::to_string(states) + " states");
            }
        }
    }

    // Only values of the form "@kind/name" are references. Plain text passes, and so does a
    // position such as "@28,0", which starts with the same sign but has no slash.
    void _CheckReference(const std::string& where, const std::string& value) {
        if (value.size() < 2 || value[0] != '@' || value.find('/') == std::string::npos) {
            return;
        }
        // "@string/ok_text" splits into the kind "string" and the name "ok_text".
        std::string kind = value.substr(1, value.find('/') - 1), name = value.substr(value.find('/') + 1);
        const std::set<std::string>* known = kind == "string"  ? &m_strings
                                             : kind == "color" ? &m_colors
                                                               : nullptr;
        // A kind other than string or color has no set to look in and counts as unresolved, so a
        // mistyped kind is reported as well.
        if (known == nullptr || known->count(name) == 0) {
            _Find(where + ": \"" + value + "\" does not resolve");
        }
    }

    // Checks each element of one layout in document order: its attributes first, then the rule for
    // gif players, then the positions of its children. A fault between two children is therefore
    // listed before the faults in their own attributes.
    void _CheckLayout(const std::string& path) {
        pugi::xml_document doc;
        if (!doc.load_file((m_res / path).c_str())) {
            _Find(path + " does not read");
            return;
        }
        for (pugi::xpath_node found : doc.select_nodes("//*")) {
            for (pugi::xml_attribute attr : found.node().attributes()) {
                std::string name = attr.name(), value = attr.value();
                std::string where = path + " <" + found.node().name() + " " + name + ">";
                _CheckReference(where, value);
                // An empty skin attribute names nothing and is let through here; only a gifplayer
                // is reported for it, below.
                if (name == "skin" && !value.empty() && m_skins.count(value) == 0) {
                    _Find(where + ": skin \"" + value + "\" has no picture");
                }
            }
            // A gif player without an animation is a blank box on the screen.
            if (std::string(found.node().name()) == "gifplayer") {
                std::string where = path + " <gifplayer " + found.node().attribute("name").value() + ">";
                std::string skin = found.node().attribute("skin").value();
                if (skin.empty()) {
                    _Find(where + ": names no animation");
                } else if (m_skins.count(skin) != 0 && m_animations.count(skin) == 0) {
                    _Find(where + ": skin \"" + skin + "\" is no animation");
                }
            }
            _CheckNeighbours(path, found.node());
        }
    }

    // Two neighbours whose positions measure from each other have no layout.
    void _CheckNeighbours(const std::string& path, const pugi::xml_node& parent) {
        // The result of Parse is not looked at: a child without a pos, or with a malformed one, is
        // compared as a position that was never filled.
        auto position = [](const pugi::xml_node& node) {
            SOUI::SwndPosition pos;
            pos.Parse(SOUI::S_CA2W(node.attribute("pos").value()));
            return pos;
        };
        pugi::xml_node before;
        for (pugi::xml_node child : parent.children()) {
            // Text and comments between the elements do not count as neighbours.
            if (child.type() != pugi::node_element) {
                continue;
            }
            // The brackets of a position reach only the sibling directly before or after it, so
            // checking adjacent pairs is enough. The first child has no predecessor, and the null
            // node makes the condition false.
            if (before && SOUI::SwndPosition::FormsCycle(position(before), position(child))) {
                _Find(path + " \"" + before.attribute("name").value() + "\" and \"" +
                      child.attribute("name").value() + "\": positions refer to each other");
            }
            before = child;
        }
    }

    // String literals of the code: "@string/..." names and skin names (a
    // "%d" in a name stands for a seat; a name the code completes with a
    // seat number is a skin with that number).
    void _CheckCode(const fs::path& dir) {
        // Static, so that the pattern is compiled once and not for every folder.
        static const std::regex stringRef("\"(@string/[A-Za-z0-9_]+)\"");
        // A skin name as a literal of its own, or in layout text the code
        // writes (skin=\"name\").
        static const std::regex skinName("(?:L\"|skin=\\\\\")(skin_[A-Za-z0-9_%]+)\\\\?\"");
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) {
                continue;
            }
            // Paths are given from the parent of dir, so the folder's own name stays in front:
            // "code/ui/Tile.cpp".
            const std::string where = fs::relative(entry.path(), dir.parent_path()).string();
            // Code lines only: a comment may show a name's form.
            std::istringstream lines(ReadFile(entry.path()));
            std::string text, line;
            while (std::getline(lines, line)) {
                size_t first = line.find_first_not_of(" \t");
                // The test for npos has to come first: compare throws when the start lies past the
                // end of the line. Only lines that begin with // are dropped; a comment behind
                // code is still searched.
                if (first == std::string::npos || line.compare(first, 2, "//") != 0) {
                    text += line + "\n";
                }
            }
            // String references of a file are listed before its skin names, wherever they stand in
            // the text.
            for (std::sregex_iterator it(text.begin(), text.end(), stringRef), end; it != end; ++it) {
                _CheckReference(where, (*it)[1]);
            }
            // The pattern needs the closing quote right after the name, so a longer literal that
            // only begins with a skin name does not match. Names that start with gif_ are not
            // looked for in code.
            for (std::sregex_iterator it(text.begin(), text.end(), skinName), end; it != end; ++it) {
                std::string name = (*it)[1];
                // "skin_bkg_student%d" is looked up as "skin_bkg_student1", seat 1 standing for
                // them all. A name without "%d" is found as it stands or with a "0" added, for
                // code that appends the number itself.
                size_t seat = name.find("%d");
                bool found = seat == std::string::npos
                                 ? m_skins.count(name) || m_skins.count(name + "0")
                                 : m_skins.count(name.substr(0, seat) + "1" + name.substr(seat + 2)) != 0;
                if (!found) {
                    _Find(where + ": skin \"" + name + "\" has no picture");
                }
            }
        }
    }

    fs::path m_res;
    std::vector<std::string> m_findings;
    // From "type:name" to the file's path, relative to m_res.
    std::map<std::string, std::string> m_index;
    // Names that exist, whether or not their text or picture passed its check.
    std::set<std::string> m_strings, m_colors, m_skins;
    // The "gif" skins whose every frame decodes.
    std::set<std::string> m_animations;
};

// One text instead of a list, so that a failed comparison prints readable lines.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(ResourcesTest, ProgramResourcesHaveRealTextsAndEverySkinItsPicture) {
    const fs::path source(KES_SOURCE_DIR);
    // The resources and the three source folders are read from the source tree, so the test needs
    // that tree where it runs. Run takes res first and then the folders whose code names skins and
    // strings.
    std::vector<std::string> findings =
        CResourceAudit().Run(source / "res", {source / "live", source / "client", source / "multirtc"});
    EXPECT_TRUE(findings.empty()) << Joined(findings);
}

TEST(ResourcesTest, SkinsHoldTheirStatesSideBySide) {
    // The tile switches are drawn in four states (normal, hover, pressed,
    // disabled) of the size the tiles give them.
    const fs::path res = fs::path(KES_SOURCE_DIR) / "res";
    pugi::xml_document skins;
    ASSERT_TRUE(skins.load_file((res / "values/skin.xml").c_str()));
    // The width is that of one state, not of the whole strip.
    struct Case {
        const char* skin;
        int states, width, height;
    };
    for (const Case& c :
         {Case{"skin_btn_camera_open", 4, 28, 28}, Case{"skin_btn_microphone_close_small", 4, 20, 20},
          Case{"skin_btn_pen_open3", 4, 28, 28}, Case{"skin_bkg_student2", 1, 160, 120}}) {
        pugi::xml_node node = skins.child("skin").find_child_by_attribute("name", c.skin);
        ASSERT_TRUE(node) << c.skin;
        EXPECT_EQ(c.states, node.attribute("states").as_int(1)) << c.skin;
        // Read straight from the picture folder by the skin's name, past uires.idx, so here the
        // file's name has to equal the skin's name.
        std::string bytes = ReadFile(res / "image/skin" / (std::string(c.skin) + ".png"));
        SOUI::SApngDecoder picture;
        ASSERT_TRUE(picture.Load(std::vector<uint8_t>(bytes.begin(), bytes.end()))) << c.skin;
        // Four states of 28 make a strip 112 wide, four of 20 make 80, and the single background
        // is 160.
        EXPECT_EQ(c.width * c.states, picture.GetWidth()) << c.skin;
        EXPECT_EQ(c.height, picture.GetHeight()) << c.skin;
    }
}

// A small res folder with one fault of each kind beside sound entries.
TEST(ResourcesTest, AuditNamesEachFault) {
    // Each fault below is planted once beside a sound entry of the same kind: the sound ones show
    // that the audit does not report too much, the faulty ones that it does not miss a kind.
    kestest::CTempFolder folder("kes-res-audit");
    for (const char* sub : {"image", "layout", "values", "code/ui"}) {
        fs::create_directories(folder / sub);
    }
    const std::string goodPng =
        ReadFile(fs::path(KES_SOURCE_DIR) / "res/image/skin/skin_btn_camera_open.png");
    // Without this check an empty picture would be written, and every skin that uses it would fail
    // for the wrong reason.
    ASSERT_FALSE(goodPng.empty());
    folder.Write("image/good.png", goodPng);
    folder.Write("image/broken.png", "not a picture");
    folder.Write("image/good.gif", ReadFile(fs::path(KES_SOURCE_DIR) / "res/image/gif/gif_loading.gif"));
    // Only the first 40 bytes of a real GIF, so the file begins like one and then breaks off.
    folder.Write("image/cut.gif",
                 ReadFile(fs::path(KES_SOURCE_DIR) / "res/image/gif/gif_loading.gif").substr(0, 40));
    // "gone" is listed but its file is never written, "good" is listed twice, and "still" is a PNG
    // listed as a GIF. The second path of "good" does not exist either, yet gives no finding of
    // its own, since the first entry is the one in use.
    folder.Write("uires.idx", R"(<resource>
  <LAYOUT><file name="XML_MAIN" path="layout/main.xml"/></LAYOUT>
  <PNG>
    <file name="good" path="image/good.png"/>
    <file name="broken" path="image/broken.png"/>
    <file name="gone" path="image/gone.png"/>
    <file name="good" path="image/pixel.png"/>
  </PNG>
  <GIF>
    <file name="spinner" path="image/good.gif"/>
    <file name="cut" path="image/cut.gif"/>
    <file name="still" path="image/good.png"/>
  </GIF>
</resource>)");
    folder.Write("values/string.xml", R"(<string>
  <ok_text value="Close the camera"/>
  <login_title_student value="login title student"/>
  <empty_one value=" "/>
</string>)");
    folder.Write("values/color.xml", R"(<color><red value="#ff0000"/></color>)");
    // skin_good and skin_three share one picture of 112 pixels and differ only in their states, so
    // the width check alone tells them apart.
    folder.Write("values/skin.xml", R"(<skin>
  <imglist name="skin_good" src="PNG:good" states="4"/>
  <imglist name="skin_three" src="PNG:good" states="3"/>
  <imglist name="skin_broken" src="PNG:broken"/>
  <imglist name="skin_gone" src="PNG:gone"/>
  <imglist name="skin_unlisted" src="PNG:unlisted"/>
  <gif name="gif_spinner" src="GIF:spinner"/>
  <gif name="gif_cut" src="GIF:cut"/>
  <gif name="gif_still" src="GIF:still"/>
</skin>)");
    // "d" measures its sides back from "g" while "g" starts at the end of "d", which is a circle.
    // "e" and "f" inside "d" both look forward, "f" to a sibling that does not exist, and must not
    // be reported.
    folder.Write("layout/main.xml", R"(<SOUI>
  <root colorBkgnd="@color/red">
    <imgbtn name="a" pos="0,0,@28,@28" skin="skin_good" tip="@string/ok_text"/>
    <imgbtn name="b" skin="skin_nowhere" tip="@string/no_such_text"/>
    <text name="c" text="@string/ok_text" colorText="@color/blue"/>
    <gifplayer name="spinning" skin="gif_spinner"/>
    <gifplayer name="blank"/>
    <gifplayer name="still" skin="skin_good"/>
    <gifplayer name="cut" skin="gif_cut"/>
    <window name="d" pos="]0,0,]4,-0"><window name="e" pos="0,0,]4,-0"/><window name="f" pos="]4,0"/></window>
    <window name="g" pos="[4,0,@10,-0"/>
  </root>
</SOUI>)");
    // The comment line names a string and a skin that do not exist, and neither may show up in the
    // findings. The last line has a skin name inside layout text, with its quotes escaped.
    folder.Write("code/ui/Tile.cpp", R"(
        button->SetAttribute(L"skin", on ? L"skin_good" : L"skin_missing_in_code");
        // a comment showing a form: L"@string/form" L"skin_form"
        tip = L"@string/ok_text"; other = L"@string/not_there";
        seat->SetAttribute(L"skin", SStringW::Fmt(L"skin_bkg_student%d", index));
        CreateChildren(L"<img skin=\"skin_good\" /><img skin=\"skin_logo_gone\" />");)");

    std::vector<std::string> findings = CResourceAudit().Run(folder.Path(), {folder / "code"});
    // The order follows the audit: index, strings, skins, layouts, code. gif_cut appears twice on
    // purpose, once because its file does not load and once because a gifplayer uses it.
    std::vector<std::string> expected = {
        "uires.idx lists png:good twice",
        "string login_title_student: placeholder text \"login title student\"",
        "string empty_one: empty text",
        "skin skin_three: 112 pixels do not hold 3 states",
        "skin skin_broken: its picture image/broken.png is missing or does not decode",
        "skin skin_gone: its picture image/gone.png is missing or does not decode",
        "skin skin_unlisted: its picture \"PNG:unlisted\" is not in uires.idx",
        "skin gif_cut: its animation image/cut.gif is missing or no GIF",
        "skin gif_still: its animation image/good.png is missing or no GIF",
        "layout/main.xml \"d\" and \"g\": positions refer to each other",
        "layout/main.xml <imgbtn skin>: skin \"skin_nowhere\" has no picture",
        "layout/main.xml <imgbtn tip>: \"@string/no_such_text\" does not resolve",
        "layout/main.xml <text colorText>: \"@color/blue\" does not resolve",
        "layout/main.xml <gifplayer blank>: names no animation",
        "layout/main.xml <gifplayer still>: skin \"skin_good\" is no animation",
        "layout/main.xml <gifplayer cut>: skin \"gif_cut\" is no animation",
        "code/ui/Tile.cpp: \"@string/not_there\" does not resolve",
        "code/ui/Tile.cpp: skin \"skin_missing_in_code\" has no picture",
        "code/ui/Tile.cpp: skin \"skin_bkg_student%d\" has no picture",
        "code/ui/Tile.cpp: skin \"skin_logo_gone\" has no picture",
    };
    EXPECT_EQ(Joined(expected), Joined(findings));
}

// Keeps the pictures a painting draws: where, and the picture itself.
class CPictureRecorder : public SOUI::IRenderTarget {
public:
    // A copy of one drawn picture with its target rectangle; rgba holds four bytes for each pixel,
    // row after row without padding.
    struct Picture {
        SOUI::CRect place;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        // Packs a pixel as 0xRRGGBB and leaves out the alpha byte: the bytes f2, f4, f7 give
        // 0xf2f4f7. x and y have to lie inside the picture, as there is no range check.
        uint32_t RgbAt(int x, int y) const {
            const uint8_t* p = rgba.data() + (size_t(y) * width + x) * 4;
            return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    };
    // The pixels are copied, so a recorded picture does not depend on the caller's buffer after
    // the call. The last two arguments are not recorded.
    void DrawBitmapEx(const RECT& rcDst, const uint8_t* rgba, int width, int height, BYTE, bool) override {
        pictures.push_back(
            Picture{rcDst, width, height, std::vector<uint8_t>(rgba, rgba + size_t(width) * height * 4)});
    }
    // The first picture whose rectangle matches exactly, or null. The pointer leads into the
    // vector, so it holds only until the next picture is drawn or the recorder goes away.
    const Picture* At(const SOUI::CRect& place) const {
        for (const Picture& picture : pictures) {
            if (picture.place == place) {
                return &picture;
            }
        }
        return nullptr;
    }
    std::vector<Picture> pictures;
};

// The windows' image buttons draw their skins from the program's resources,
// the state's part of the picture for each state.
TEST(ResourcesTest, ImageButtonsDrawTheirSkinsState) {
    SOUI::SApplication app(nullptr, nullptr, L"SOUIHOST");
    SOUI::SAutoRefPtr<SOUI::IResProvider> res;
    ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
    // Init gets the folder as a bare pointer in a WPARAM, so the string has to be a named object
    // that outlives the call.
    SOUI::SStringW dir = SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
    ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
    app.GetResProviderMgr()->AddResProvider(res);
    // The reference is given up by hand here, so Detach has to follow: the destructor of res would
    // otherwise release it a second time.
    res->Release();
    res.Detach();

    struct Case {
        const wchar_t* layout;
        const wchar_t* button;
    };
    for (const Case& c :
         {Case{L"LAYOUT:XML_LIVETOPCONTROL", L"btn_top_ppt"}, Case{L"LAYOUT:XML_LOGIN", L"btn_close"}}) {
        SCOPED_TRACE(SOUI::S_CW2A(c.button).c_str());
        SOUI::SHostWnd host(c.layout);
        ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
        SOUI::SWindow* button = host.FindChildByName(c.button);
        ASSERT_NE(button, nullptr);
        // Pictures are found by this rectangle, so a button drawn at another place or size counts
        // as not drawn.
        const SOUI::CRect place = button->GetWindowRect();
        ASSERT_FALSE(place.IsRectEmpty());
        // The window buttons' face by state: normal, hover, pressed, disabled.
        struct State {
            bool hover, pushed, disabled;
            uint32_t face;
        };
        // The four face colours all differ, so a picture cut from the wrong part of the strip
        // cannot pass. A pressed button is also the hovered one, as it is under a real mouse.
        for (const State& s : {State{false, false, false, 0xf2f4f7}, State{true, false, false, 0xe3e9f2},
                               State{true, true, false, 0xcdd6e4}, State{false, false, true, 0xf7f7f7}}) {
            button->EnableWindow(s.disabled ? FALSE : TRUE, TRUE);
            SOUI::SWindowPainter::States states;
            // Hover and press are handed to the painter as window pointers, so no mouse messages
            // are needed; only the disabled state is set on the window itself.
            states.hover = s.hover ? button : nullptr;
            states.pushed = s.pushed ? button : nullptr;
            // A new recorder for each state, since At would otherwise find the picture of an
            // earlier state at the same place.
            CPictureRecorder rt;
            SOUI::SWindowPainter::PaintTree(host.GetRoot(), &rt, host.GetRoot()->GetWindowRect(), states);
            const CPictureRecorder::Picture* drawn = rt.At(place);
            ASSERT_NE(drawn, nullptr) << "no picture drawn over the button";
            // As wide as the button, so the picture is one state's part and not the whole strip.
            EXPECT_EQ(place.Width(), drawn->width);
            EXPECT_EQ(place.Height(), drawn->height);
            // One pixel near the left edge at half height is enough to tell the state by its face
            // colour.
            EXPECT_EQ(s.face, drawn->RgbAt(3, drawn->height / 2)) << std::hex << s.face;
        }
        host.DestroyWindow();
    }
}

// Runs the UI thread's loop until `done` holds or `limit` has passed; whether
// it held.
bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // A window only for its timer: the condition is tested on each tick, between which the loop
    // handles the other messages, such as those that move an animation on.
    struct Ticker : public SOUI::SWindow {
        std::function<bool()> done;
        std::chrono::steady_clock::time_point end;
        bool held = false;
        BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override {
            if (uMsg == WM_TIMER && wParam == 1) {
                // Tested before the time is, so a condition that comes true by the last tick still
                // counts as held.
                held = done();
                if (held || std::chrono::steady_clock::now() >= end) {
                    // The timer is stopped before the quit is posted, so no further tick can post
                    // a second one that would end a later loop at once.
                    KillTimer(1);
                    PostQuitMessage(0);
                }
                return TRUE;
            }
            return SOUI::SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
        }
    } ticker;
    ticker.done = done;
    // The limit starts to count here, just before the loop. The steady clock keeps a change of the
    // system time from shortening or stretching it.
    ticker.end = std::chrono::steady_clock::now() + limit;
    ticker.SetTimer(1, 5);
    SOUI::SMessageLoop loop;
    loop.Run();
    return ticker.held;
}

// The loading window's animation plays: its gif player draws the frames of
// the skin its layout names, round as drawn in the wide row it has, and
// moves on by the frames' delays; hidden or stopped it rests, shown or
// started it goes on.
TEST(ResourcesTest, GifPlayerDrawsItsAnimationAndMovesOn) {
    SOUI::SApplication app(nullptr, nullptr, L"SOUIHOST");
    // Registered before the host is made, because the layout creates its windows by their class
    // names.
    app.RegisterWindowClass<SOUI::SGifPlayer>();
    SOUI::SAutoRefPtr<SOUI::IResProvider> res;
    ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
    SOUI::SStringW dir = SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
    ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
    app.GetResProviderMgr()->AddResProvider(res);
    res->Release();
    res.Detach();

    SOUI::SHostWnd host(L"LAYOUT:XML_LIVELOADING");
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 0, 0), nullptr);
    auto* player = host.FindChildByName2<SOUI::SGifPlayer>(L"gifLoading");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->GetGifSkin(), nullptr);
    // With a single frame the waits for movement below could never succeed.
    ASSERT_GT(player->GetFrameCount(), 1);
    const SOUI::CRect row = player->GetWindowRect();
    // The row has to be clearly wider than high; in a nearly square one a stretched picture would
    // look the same as a round one.
    ASSERT_GT(row.Width(), row.Height() * 2);
    // Gives a copy of the first picture that lies wholly inside the player's row, since the drawn
    // picture is smaller than the row. If there is none, the empty rgba tells the caller.
    auto paint = [&]() {
        CPictureRecorder rt;
        SOUI::SWindowPainter::PaintTree(host.GetRoot(), &rt, host.GetRoot()->GetWindowRect(), {});
        for (const CPictureRecorder::Picture& picture : rt.pictures) {
            if (picture.place.left >= row.left && picture.place.right <= row.right &&
                picture.place.top >= row.top && picture.place.bottom <= row.bottom) {
                return picture;
            }
        }
        return CPictureRecorder::Picture{};
    };
    const CPictureRecorder::Picture first = paint();
    ASSERT_FALSE(first.rgba.empty()) << "the player drew nothing";
    // Width and height both equal the row's height, so the picture is neither stretched nor cut.
    // The centre may be one pixel off when the free width is odd.
    EXPECT_EQ(first.place.Height(), row.Height());
    EXPECT_EQ(first.place.Width(), row.Height());
    EXPECT_LE(std::abs(first.place.CenterPoint().x - row.CenterPoint().x), 1);
    // The spinner's blue is in the frame.
    bool blue = false;
    for (int y = 0; y < first.height; ++y) {
        for (int x = 0; x < first.width; ++x) {
            blue = blue || first.RgbAt(x, y) == 0x2b7de9;
        }
    }
    EXPECT_TRUE(blue);

    const auto moved = [&] { return player->GetCurFrame() != 0; };
    // The 30 seconds are only an upper bound for a slow machine; the loop ends at the first tick
    // that finds another frame.
    ASSERT_TRUE(RunLoopUntil(moved, std::chrono::seconds(30))) << "the animation stands still";
    const CPictureRecorder::Picture next = paint();
    // Only the picture changes from frame to frame; its place in the row does not.
    EXPECT_EQ(next.place, first.place);
    EXPECT_NE(next.rgba, first.rgba) << "the next frame looks like the first";

    // Three frames' time and more: a hidden or stopped player stays where
    // it is.
    const auto rest = std::chrono::milliseconds(3 * 10 * player->GetGifSkin()->GetFrameDelay(0) + 50);
    player->SetVisible(FALSE);
    // Read after hiding, and no loop runs in between, so the player has no chance to move on
    // before the number is taken.
    const int hiddenAt = player->GetCurFrame();
    // GIF delays count in hundredths of a second, so rest multiplies by 10 to get milliseconds: a
    // delay of 10 gives 3 x 10 x 10 + 50 = 350. A player that rests as it should makes this call
    // use up the whole time.
    EXPECT_FALSE(RunLoopUntil([&] { return player->GetCurFrame() != hiddenAt; }, rest));
    player->SetVisible(TRUE);
    // Compared with the frame it rested at and not with 0, since the animation may have been
    // hidden at any frame.
    EXPECT_TRUE(RunLoopUntil([&] { return player->GetCurFrame() != hiddenAt; }, std::chrono::seconds(30)));

    player->Stop();
    // Stopping goes back to the first frame, unlike hiding, which keeps the frame. That is why
    // moved, which compares with 0, can be used again below.
    EXPECT_EQ(player->GetCurFrame(), 0);
    EXPECT_NE(player->GetGifSkin(), nullptr) << "stopping dropped the layout's animation";
    EXPECT_FALSE(RunLoopUntil(moved, rest));
    ASSERT_FALSE(paint().rgba.empty());
    // The stopped player still draws, and what it draws is the very first picture, byte for byte.
    EXPECT_EQ(paint().rgba, first.rgba);
    player->Start();
    EXPECT_TRUE(RunLoopUntil(moved, std::chrono::seconds(30)));
    // The host goes before app and the resources it uses leave their scope.
    host.DestroyWindow();
}

}  // namespace
