/*
 * Compresses large action responses after routing when the client accepts gzip or deflate.
 * OnAfterRouting checks the body size and the Accept-Encoding header, ChooseEncoding picks an
 * encoding by list order, and Compress runs one zlib deflate pass into a buffer sized by
 * deflateBound.
 */
#include "http/CompressionMiddleware.h"

#include <zlib.h>

#include <stdexcept>

#include "http/HeaderText.h"

namespace web {

// Quality values are not parsed: "gzip;q=0" is not the item "gzip" and is skipped, and "br,
// deflate, gzip" picks deflate because it comes first.
std::optional<ContentEncoding> ChooseEncoding(std::string_view acceptEncoding) {
    const std::string lowered = LowerAscii(acceptEncoding);
    std::string_view rest = lowered;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = TrimBlanks(rest.substr(0, comma));
        if (item == "gzip") {
            return ContentEncoding::Gzip;
        }
        if (item == "deflate") {
            return ContentEncoding::Deflate;
        }
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(comma + 1);
    }
}

std::string Compress(std::string_view data, ContentEncoding encoding) {
    // 15 bits of window; +16 asks zlib for a gzip wrapper, a negative value for no wrapper.
    const int windowBits = encoding == ContentEncoding::Gzip ? 15 + 16 : -15;
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("zlib could not start compressing");
    }
    // deflateBound gives the most output one Z_FINISH call can produce, so a single deflate call
    // fills the buffer without a loop.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t written = out.size() - stream.avail_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("zlib could not compress the response");
    }
    out.resize(written);
    return out;
}

void CompressionMiddleware::OnAfterRouting(WebContext& context) {
    Response& response = context.response;
    // Only responses an action produced and that are strictly longer than the threshold are
    // touched; with threshold 1024, a 1024-byte body stays as is.
    if (!context.reachedAction || response.body().size() <= threshold_ ||
        !context.HasRequestHeader("Accept-Encoding")) {
        return;
    }
    const auto encoding = ChooseEncoding(context.RequestHeader("Accept-Encoding"));
    if (!encoding) {
        return;
    }
    response.body() = Compress(response.body(), *encoding);
    response.set(boost::beast::http::field::content_encoding,
                 *encoding == ContentEncoding::Gzip ? "gzip" : "deflate");
}

}  // namespace web
