#include "FaceRecognitionBase.h"

void FaceRecognitionBase::NotifyResult(int errorCode, int faceCount, int left, int top, int height,
                                       int width) {
    _Deliver([&](IFaceCallBack* callback) {
        callback->OnFaceResult(errorCode, faceCount, left, top, height, width);
    });
}
