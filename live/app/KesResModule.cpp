// The resource library "KesRes.dll" of this platform: a module that the
// start-up loads like the Windows one. The resources themselves are the
// files of the res folder that the resource provider reads.
extern "C" __attribute__((visibility("default"))) int KesResFormat() {
    return 1;
}
