// MultiByteToWideChar and WideCharToMultiByte over iconv.
#include "CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "KesWinBase.h"

namespace {

// Null for a code page outside this list; both conversions turn that into ERROR_INVALID_PARAMETER.
// CP_ACP is fixed to 936 here, whatever the locale.
const char* IconvName(UINT codePage) {
    switch (codePage) {
        case CP_ACP:
        case 936:
            return "CP936";
        case CP_UTF8:
            return "UTF-8";
        default:
            return nullptr;
    }
}

class CIconv {
public:
    CIconv(const char* to, const char* from) : m_handle(iconv_open(to, from)) {}
    ~CIconv() {
        if (Ok()) {
            iconv_close(m_handle);
        }
    }
    // iconv_open reports failure as -1, not null, so the destructor must test for it before
    // closing.
    bool Ok() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_handle; }

private:
    iconv_t m_handle;
};

// Converts `in` whole; on a sequence it cannot take, `onBad` decides
// (false fails the conversion) after skipping `badStep` bytes.
template <typename Bad>
bool Convert(const CIconv& cd, const char* in, size_t inSize, size_t badStep, std::string& out, Bad onBad) {
    char buffer[1024];
    char* input = const_cast<char*>(in);
    size_t left = inSize;
    // Each pass converts as much as fits in the buffer; iconv itself advances input and lowers
    // left, so the next pass resumes where this one stopped.
    while (left > 0) {
        char* output = buffer;
        size_t room = sizeof(buffer);
        size_t result = iconv(cd.Get(), &input, &left, &output, &room);
        // Appended before the result is examined, because iconv may have written good characters
        // ahead of the error.
        out.append(buffer, static_cast<size_t>(output - buffer));
        if (result != static_cast<size_t>(-1)) {
            continue;
        }
        // Only the buffer was full. It has been emptied into out, so the same call can go on.
        if (errno == E2BIG) {
            continue;
        }
        // EILSEQ or EINVAL (a sequence cut short at the end).
        if (!onBad(out)) {
            return false;
        }
        // A sequence cut short may leave fewer bytes than badStep; without the limit left would
        // wrap around.
        size_t step = std::min(badStep, left);
        input += step;
        left -= step;
        // Puts the converter back in its initial state, so the skipped input cannot affect what
        // follows.
        iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
    }
    // A final call without input writes out whatever a stateful encoding still needs to end its
    // text.
    char* output = buffer;
    size_t room = sizeof(buffer);
    iconv(cd.Get(), nullptr, nullptr, &output, &room);
    out.append(buffer, static_cast<size_t>(output - buffer));
    return true;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH multiByte, int count, LPWSTR wide, int wideCount) {
    const char* name = IconvName(codePage);
    if (name == nullptr || multiByte == nullptr || count == 0 || count < -1 || wideCount < 0 ||
        (wideCount > 0 && wide == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminating NUL is converted and counted too: "ab" gives 3. An explicit count
    // adds no NUL to the result.
    size_t size = count == -1 ? strlen(multiByte) + 1 : static_cast<size_t>(count);
    CIconv cd("WCHAR_T", name);
    if (!cd.Ok()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string bytes;
    bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    // Skipping one byte at a time gives one U+FFFD per rejected byte: the UTF-8 bytes 41 FF 42
    // become 'A', U+FFFD, 'B'. In strict mode the first bad byte ends the conversion.
    bool ok = Convert(cd, multiByte, size, 1, bytes, [strict](std::string& out) {
        if (strict) {
            return false;
        }
        wchar_t replacement = 0xFFFD;
        out.append(reinterpret_cast<const char*>(&replacement), sizeof(replacement));
        return true;
    });
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    size_t chars = bytes.size() / sizeof(wchar_t);
    // A size query still runs the whole conversion, so invalid input fails here just as it would
    // with a buffer.
    if (wideCount == 0) {
        return static_cast<int>(chars);
    }
    // Checked before the copy: a buffer that is too small is left untouched.
    if (chars > static_cast<size_t>(wideCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(wide, bytes.data(), chars * sizeof(wchar_t));
    return static_cast<int>(chars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int count, LPSTR multiByte,
                        int multiByteCount, LPCCH defaultChar, LPBOOL usedDefault) {
    const char* name = IconvName(codePage);
    // For UTF-8 a default character or a usedDefault pointer is refused as an invalid parameter.
    if (name == nullptr || wide == nullptr || count == 0 || count < -1 || multiByteCount < 0 ||
        (multiByteCount > 0 && multiByte == nullptr) ||
        (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefault != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t chars = count == -1 ? wcslen(wide) + 1 : static_cast<size_t>(count);
    CIconv cd(name, "WCHAR_T");
    if (!cd.Ok()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usedDefault != nullptr) {
        *usedDefault = FALSE;
    }
    bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
    std::string replacement =
        codePage == CP_UTF8 ? "\xEF\xBF\xBD" : (defaultChar != nullptr ? std::string(defaultChar, 1) : "?");
    std::string bytes;
    // Steps by a whole wchar_t so that the input stays on character boundaries. The strict flag
    // counts only for UTF-8; for 936 a character without a counterpart becomes the replacement and
    // sets usedDefault, even in a size query.
    bool ok = Convert(cd, reinterpret_cast<const char*>(wide), chars * sizeof(wchar_t), sizeof(wchar_t),
                      bytes, [&](std::string& out) {
                          if (strict && codePage == CP_UTF8) {
                              return false;
                          }
                          out += replacement;
                          if (usedDefault != nullptr) {
                              *usedDefault = TRUE;
                          }
                          return true;
                      });
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    if (multiByteCount == 0) {
        return static_cast<int>(bytes.size());
    }
    if (bytes.size() > static_cast<size_t>(multiByteCount)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    memcpy(multiByte, bytes.data(), bytes.size());
    return static_cast<int>(bytes.size());
}
