// A render sub-process for the relay's failure tests: it gives every frame the
// function "Echo", and at the first call misbehaves as the file named by
// KES_CEF_BAD_RENDERER_MODE_FILE says (read when it starts): "die" (exits), "hang" (never answers),
// "malformed" (answers garbage), "oversized" (announces a frame beyond the
// limit); or "good" (behaves: each call answers its first argument). It ends
// when its channel closes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RelayWire.h"

using namespace KesCefRelay;

int main(int argc, char** argv) {
    int fd = -1;
    for (int k = 1; k < argc; ++k) {
        if (std::strncmp(argv[k], "--kes-cef-channel=", 18) == 0)
            fd = std::atoi(argv[k] + 18);
    }
    const char* file = std::getenv("KES_CEF_BAD_RENDERER_MODE_FILE");
    std::string mode = "die";
    if (FILE* f = file != nullptr ? std::fopen(file, "r") : nullptr) {
        char buffer[32] = {0};
        if (std::fgets(buffer, sizeof(buffer), f) != nullptr)
            mode = buffer;
        std::fclose(f);
    }
    if (fd < 0)
        return 0;
    std::string request;
    while (ReadFrame(fd, request, -1) == IoResult::kOk) {
        if (PayloadType(request) == kWake)
            continue;
        if (PayloadType(request) == kContext) {
            ContextReply reply;
            reply.functions.push_back("Echo");
            WriteFrame(fd, EncodeContextReply(reply));
            continue;
        }
        if (mode.rfind("good", 0) == 0) {
            CallFrame call;
            CallReply reply;
            reply.handled = DecodeCall(request, call);
            if (reply.handled && !call.args.empty())
                reply.retval = call.args[0];
            WriteFrame(fd, EncodeCallReply(reply));
            continue;
        }
        if (mode == "die")
            return 0;
        if (mode == "hang")
            continue;
        if (mode == "malformed") {
            WriteFrame(fd, std::string("\x04garbage", 8));
        } else if (mode == "oversized") {
            unsigned char head[4] = {0xff, 0xff, 0xff, 0x7f};
            ssize_t w = write(fd, head, 4);
            (void)w;
        }
    }
    return 0;
}
