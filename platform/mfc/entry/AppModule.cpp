// The program entry of an MFC program on this platform: hands the
// framework's start the command line as Windows would, the arguments after
// the program name joined by one blank.
#include <clocale>
#include <string>

#include "KesWideText.h"
#include "afxwin.h"

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            line += ' ';
        }
        line += argv[i];
    }
    std::wstring wide = KesWin32::Utf8ToWide(line);
    // Windows hands over an empty line, never none, when there are no arguments.
    return AfxWinMain(nullptr, nullptr, &wide[0], SW_SHOWNORMAL);
}
