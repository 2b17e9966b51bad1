// The records the live window hands the video grid with its events: the
// volume report (event 2) and one network report (event 3). Both travel by
// address in the event's argument and stay the sender's.
#pragma once

#include <vector>

namespace KESTRIN {

struct VideoVolumeEntry {
    int uid = 0;              // 0: the own user
    unsigned int volume = 0;  // 0..255
};
typedef std::vector<VideoVolumeEntry> VideoVolumeReport;

struct VideoNetworkReport {
    int uid = 0;  // 0: the own user
    int txQuality = 0;
    int rxQuality = 0;
};

// Levels the tiles show: volume 0..255 to 0..4; network qualities to a
// signal level 0..5 (0: unknown).
int VolumeLevel(unsigned int volume);
int SignalLevel(int txQuality, int rxQuality);

}  // namespace KESTRIN
