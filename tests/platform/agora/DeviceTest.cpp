// Devices come from the machine-facts file; a busy camera cannot start; the
// SDK log goes to its file; device tests need existing files.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "AgoraTestSupport.h"
#include "CRenderSinks.h"
#include "KesClock.h"
#include "VideoFrames.h"

using namespace agora::rtc;

TEST_F(AgoraTest, DevicesComeFromTheFactsFileAndOnlyKnownOnesCanBeChosen) {
    // The default is the second camera, so picking the first entry would fail below, and one
    // speaker has no id.
    WriteFacts(R"({"cameras":[{"id":"cam-a","name":"Front"},{"id":"cam-b","name":"Back","default":true}],
                  "microphones":[{"id":"mic-1","name":"Mic"}],"speakers":[{"id":"spk-1"}, {"name":"no id"}]})");
    Peer a;
    AVideoDeviceManager video(a.engine);
    ASSERT_TRUE(video);
    IVideoDeviceCollection* cameras = video->enumerateVideoDevices();
    ASSERT_EQ(cameras->getCount(), 2);
    // Filled beforehand to show that a failed getDevice leaves the id buffer alone. Index 2 is the
    // first one past the two cameras.
    char name[MAX_DEVICE_ID_LENGTH] = "untouched", id[MAX_DEVICE_ID_LENGTH] = "untouched";
    EXPECT_EQ(cameras->getDevice(2, name, id), -ERR_INVALID_ARGUMENT);
    EXPECT_STREQ(id, "untouched");
    ASSERT_EQ(cameras->getDevice(1, name, id), 0);
    EXPECT_STREQ(name, "Back");
    EXPECT_STREQ(id, "cam-b");
    cameras->release();
    char current[MAX_DEVICE_ID_LENGTH];
    video->getDevice(current);
    EXPECT_STREQ(current, "cam-b");  // the default
    EXPECT_EQ(video->setDevice("cam-a"), 0);
    // A refused id must not disturb the earlier choice: cam-a is still the current camera
    // afterwards.
    EXPECT_EQ(video->setDevice("cam-x"), -ERR_INVALID_ARGUMENT);
    video->getDevice(current);
    EXPECT_STREQ(current, "cam-a");

    AAudioDeviceManager audio(a.engine);
    IAudioDeviceCollection* speakers = audio->enumeratePlaybackDevices();
    EXPECT_EQ(speakers->getCount(), 1);  // the entry without an id is skipped
    speakers->release();
    EXPECT_EQ(audio->setRecordingDevice("mic-1"), 0);
    EXPECT_EQ(audio->startPlaybackDeviceTest("/no/such/file.mp3"), -ERR_INVALID_ARGUMENT);
    EXPECT_EQ(RtcEngineParameters(a.engine).startAudioMixing("/no/such/bell.mp3", true, false, 1),
              -ERR_INVALID_ARGUMENT);
}

TEST_F(AgoraTest, ChangesOfTheFactsFileAreReportedOnTheSdkThread) {
    KesClock::SetScaleForTesting(10);
    std::string path = WriteFacts(R"({"cameras":[{"id":"cam-a"}],"speakers":[{"id":"spk-1"}]})");
    Peer a;
    // The same path is rewritten while the engine is running, and the temporary stream closes at
    // the end of the statement. Compared with the first contents, cam-b and mic-9 are new and end
    // in 1, spk-1 is gone and ends in 8, and cam-a is unchanged and must not be reported.
    std::ofstream(path, std::ios::trunc)
        << R"({"cameras":[{"id":"cam-a"},{"id":"cam-b"}],"microphones":[{"id":"mic-9"}]})";
    EXPECT_TRUE(a.log.WaitFor("videoDevice cam-b 3 1"));
    EXPECT_TRUE(a.log.WaitFor("audioDevice mic-9 1 1"));
    EXPECT_TRUE(a.log.WaitFor("audioDevice spk-1 0 8"));
    EXPECT_EQ(a.log.Count("videoDevice cam-a 3 1"), 0);
}

TEST_F(AgoraTest, WithoutAFactsFileThereIsOneDeviceOfEachKind) {
    // No facts are written here, and TearDown unsets the variable after each test, so an earlier
    // test's devices cannot show up.
    Peer a;
    AAudioDeviceManager audio(a.engine);
    AVideoDeviceManager video(a.engine);
    for (IAudioDeviceCollection* list :
         {audio->enumeratePlaybackDevices(), audio->enumerateRecordingDevices()}) {
        EXPECT_EQ(list->getCount(), 1);
        list->release();
    }
    IVideoDeviceCollection* cameras = video->enumerateVideoDevices();
    EXPECT_EQ(cameras->getCount(), 1);
    cameras->release();
}

TEST_F(AgoraTest, ABusyCameraFailsWith1502AndAFileCameraSendsItsPicture) {
    std::string jpeg =
        KesRtcNet::EncodeFrame(KesRtcNet::DrawCameraPicture(160, 120, 77, 0), 77, 0, 0).substr(24);
    std::string file = s_broker->Folder() + "/face.jpg";
    std::ofstream(file, std::ios::binary) << jpeg;
    WriteFacts(R"({"cameras":[{"id":"busy","busy":true,"default":true},{"id":"file-cam","file":")" + file +
               R"("}]})");
    Peer a;
    int view = 0;
    a.engine->enableVideo();
    a.engine->setupLocalVideo(VideoCanvas(&view, RENDER_MODE_HIDDEN, 0));
    a.engine->startPreview();
    // The busy camera is reported through the event handler, so the test waits for the event and
    // does not look at what startPreview returns.
    EXPECT_TRUE(a.log.WaitFor("error 1502"));
    AVideoDeviceManager video(a.engine);
    // The preview is not started again: choosing a working camera has to be enough to bring
    // pictures to the same view.
    EXPECT_EQ(video->setDevice("file-cam"), 0);
    EXPECT_TRUE(KesRtcNet::CRenderSinks::Instance().WaitFor(&view, [](const KesRtcNet::RenderRecord& record) {
        // The kind and the width of 160 identify the 160x120 picture from the file, so a frame
        // from another source would not do.
        return record.frames > 0 && record.kind == KesRtcNet::VIDEO_KIND_FILE && record.width == 160;
    }));
}

TEST_F(AgoraTest, TheLogGoesToTheGivenFile) {
    std::string path = s_broker->Folder() + "/sdk.log";
    std::ofstream(path).close();
    Peer a;
    EXPECT_EQ(RtcEngineParameters(a.engine).setLogFile(path.c_str()), 0);
    ASSERT_TRUE(a.Join(1, "log"));
    // Read while the engine is still alive, so the joinChannel entry must already have reached the
    // file and not wait for the release.
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("joinChannel"), std::string::npos);
    EXPECT_EQ(text.find("token-1"), std::string::npos);  // no credential in the log
}

TEST_F(AgoraTest, TheLastMileTestAndVolumeReportsComeAtTheirIntervals) {
    Peer a;
    EXPECT_EQ(a.engine->enableLastmileTest(), 0);
    EXPECT_TRUE(a.log.WaitFor("lastmile 1"));
    a.engine->disableLastmileTest();
    AAudioDeviceManager audio(a.engine);
    EXPECT_EQ(audio->startRecordingDeviceTest(100), 0);
    // Waiting for a second report shows that they repeat; a single one could be a one-time answer
    // to the start.
    EXPECT_TRUE(a.log.WaitFor("volume 0", 2));
    audio->stopRecordingDeviceTest();
}
