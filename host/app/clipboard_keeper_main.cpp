// folvento-portapapeles: started by the viewer as it ends, when its last
// shared copy is still on the clipboard and no clipboard manager can take it.
// Goes on offering that file until another program takes the clipboard, or
// for a bounded time. Not meant to be started by hand.
#include <clocale>

#include "platform/file_clipboard.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc != 2) return 2;
    return folvento::platform::keepFileOnClipboard(argv[1]);
}
