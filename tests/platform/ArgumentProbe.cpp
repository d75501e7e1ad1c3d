// Stands in for a program started by ShellOpen on Windows: writes each argument it received after
// the first (a file name) on a line of that file, in UTF-8, so the test sees what the C runtime
// read back from the command line.
#include <cstdio>
#include <string>

#include "platform/FileIo.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 2;
    }
    std::string text;
    for (int i = 2; i < argc; ++i) {
        for (const wchar_t* c = argv[i]; *c != L'\0'; ++c) {
            // The probe's arguments are within the basic plane.
            const auto u = static_cast<unsigned>(*c);
            if (u < 0x80) {
                text += static_cast<char>(u);
            } else if (u < 0x800) {
                text += static_cast<char>(0xC0 | (u >> 6));
                text += static_cast<char>(0x80 | (u & 0x3F));
            } else {
                text += static_cast<char>(0xE0 | (u >> 12));
                text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                text += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        text += '\n';
    }
    // Written whole under another name, then renamed: the test never reads half of it.
    std::string target;
    for (const wchar_t* c = argv[1]; *c != L'\0'; ++c) {
        target += static_cast<char>(*c);  // the test's folders are ASCII
    }
    return platform::AtomicReplaceFile(target, text, 0600) ? 0 : 1;
}
