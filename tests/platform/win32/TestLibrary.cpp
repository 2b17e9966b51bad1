// Loaded by the module tests as "KesWin32TestLib.dll".
extern "C" __attribute__((visibility("default"))) int Initialize() {
    return 42;
}
