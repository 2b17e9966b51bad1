// Addresses as they may be written to a log: a page address can carry the
// user's token or a signature in its query ("?t=...&sign=..."), and a log
// file is read by support staff and uploaded to the server.
#pragma once

#include <string>

namespace KESTRIN {

// True for a query key that names a credential: it holds "token", "secret",
// "password", "passwd", "pwd", "sign", "key", "auth" or "ticket" (any
// case), or it is one of the short names the pages use for a
// token ("t", "tk", "sid").
bool IsCredentialQueryKey(const std::string& key);

// The address with the value of every credential key of its query and of
// its fragment replaced by "***"; everything else, the order of the pairs
// and the separators are kept. User information before the host
// ("user:password@") is masked the same way.
std::string MaskUrlForLog(const std::string& url);

}  // namespace KESTRIN
