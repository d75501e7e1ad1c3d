/*
 * Converts text between UTF-8 and single-byte code pages with iconv, putting '?' where the target
 * cannot represent a character instead of failing. FromUtf8 lets Converter convert as much as it
 * can. It then uses DecodeUtf8 to step past each unconvertible or malformed sequence and resumes.
 * Cp1252ToUtf8 does the same one byte at a time. Both directions map the five unassigned
 * Windows-1252 bytes to and from the C1 controls of the same value.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "platform/Utf8Decode.h"

namespace platform {

namespace {

// One conversion descriptor per call: iconv_t keeps shift state and must not be
// shared between threads.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv_open ") + from + " -> " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much of `in` as possible onto `out`; returns false with `in`
    // pointing at the offending input when a sequence cannot be converted.
    bool Convert(std::string_view& in, std::string& out) {
        char buffer[1024];
        while (!in.empty()) {
            char* inPtr = const_cast<char*>(in.data());
            size_t inLeft = in.size();
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            // errno is saved before the append, which may allocate and change it.
            const int error = errno;
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            // The consumed input is dropped either way, so `in` always ends at the first
            // unconverted byte.
            in.remove_prefix(in.size() - inLeft);
            // E2BIG only means the buffer filled, and the loop goes on after draining it. Any
            // other error resets the shift state, so the caller's next call starts clean.
            if (rc == static_cast<size_t>(-1) && error != E2BIG) {
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
                return false;
            }
        }
        return true;
    }

  private:
    iconv_t cd_;
};

std::string FromUtf8(std::string_view text, const char* target, bool cp1252Holes) {
    Converter converter(target, "UTF-8");
    std::string out;
    out.reserve(text.size());
    while (!converter.Convert(text, out)) {
        uint32_t codePoint = 0;
        const size_t length = DecodeUtf8(text, codePoint);
        // Malformed or truncated UTF-8 costs one byte and one '?', so decoding resynchronises at
        // the next byte.
        if (length == 0) {
            out.push_back('?');
            text.remove_prefix(1);
            continue;
        }
        // A valid code point that the target rejected becomes one '?' for its whole sequence. With
        // cp1252Holes set, a hole such as U+008D becomes the single byte 0x8D.
        out.push_back(cp1252Holes && IsCp1252Hole(codePoint) ? static_cast<char>(codePoint) : '?');
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace

std::string Utf8ToCp1252(std::string_view text) {
    return FromUtf8(text, "CP1252", true);
}

std::string Utf8ToCp850(std::string_view text) {
    return FromUtf8(text, "CP850", false);
}

std::string Utf8ToAscii(std::string_view text) {
    return FromUtf8(text, "ASCII", false);
}

std::string Utf8ToCodePage(std::string_view text, const char* page) {
    try {
        return FromUtf8(text, page, false);
    } catch (const std::runtime_error&) {
        return Utf8ToAscii(text);
    }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    Converter converter("UTF-8", "CP1252");
    std::string out;
    // The extra quarter allows for bytes above 0x7F, which grow to two or three UTF-8 bytes.
    out.reserve(bytes.size() + bytes.size() / 4);
    while (!converter.Convert(bytes, out)) {
        const auto value = static_cast<unsigned char>(bytes.front());
        // A hole byte becomes the two-byte UTF-8 form of the C1 control, 0xC2 followed by the same
        // byte: 0x81 becomes C2 81.
        if (IsCp1252Hole(value)) {
            out.push_back(static_cast<char>(0xC2));
            out.push_back(static_cast<char>(value));
        } else {
            out.push_back('?');
        }
        bytes.remove_prefix(1);
    }
    return out;
}

}  // namespace platform
