#include "PlayBellTimer.h"

#include <CMediaEngineHolder.h>
#include <Loglane.h>

#include <filesystem>
#include <system_error>

#include "StringHelper.h"

PlayBellTimer::PlayBellTimer() : m_soundFile(GetResourcesDir() + L"class_over.wav") {}

PlayBellTimer::~PlayBellTimer() {
    // The action reads the path on the timer thread: end the run, however
    // long the engine takes, before the path goes, not afterwards in the
    // base destructor.
    StopAndJoin();
}

void PlayBellTimer::DoAction() {
    // Heard locally only (loopback on), not instead of the microphone, once.
    CMediaEngineHolder::GetInstance()->PlayAudioFile(m_soundFile, true, false, 1);
    Loglane::InfoLog("PlayBellTimer::DoAction: start play bell");
}

std::wstring PlayBellTimer::GetResourcesDir() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path dir = ec ? std::filesystem::current_path(ec) : exe.parent_path();
    return Utf8ToUnicode((dir / "Resources").string() + "/");
}
