// The program entry on this platform: hands wWinMain the command line as
// Windows would, the arguments after the program name joined by one blank.
#include <clocale>
#include <string>

#include "LiveMain.h"
#include "StringHelper.h"

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    std::wstring wide = Utf8ToUnicode(line);
    // Windows hands over an empty line, never none, when there are no arguments.
    return wWinMain(nullptr, nullptr, &wide[0], 1 /* SW_SHOWNORMAL */);
}
