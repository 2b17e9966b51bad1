#include "PlayBellTimer.h"

#include <CMediaEngineHolder.h>
#include <Loglane.h>
#include <windows.h>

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
    // The same folder as CAppPaths' resources folder, without making the
    // whole set of application folders for a timer.
    std::filesystem::path exe = KesWin32::GetProgramPath();
    std::error_code ec;
    std::filesystem::path dir = exe.empty() ? std::filesystem::current_path(ec) : exe.parent_path();
    return Utf8ToUnicode((dir / "Resources").string() + "/");
}
