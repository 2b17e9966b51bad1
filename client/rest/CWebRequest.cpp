#include "CWebRequest.h"

CWebRequest::CWebRequest() = default;

CWebRequest::~CWebRequest() = default;
