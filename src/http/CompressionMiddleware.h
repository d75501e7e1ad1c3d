#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "http/MVCMiddleware.h"

namespace web {

enum class ContentEncoding { Gzip, Deflate };

// Compresses response bodies longer than the threshold with the first encoding the client
// lists in "Accept-Encoding" among "gzip" and "deflate" (zlib, best compression).
class CompressionMiddleware : public MVCMiddleware {
  public:
    explicit CompressionMiddleware(std::size_t threshold) : threshold_(threshold) {}
    void OnAfterRouting(WebContext& context) override;

  private:
    std::size_t threshold_;
};

// The first item of an "Accept-Encoding" value (lowered, trimmed) that is "gzip" or "deflate".
std::optional<ContentEncoding> ChooseEncoding(std::string_view acceptEncoding);

// `data` at zlib's best compression: a gzip stream, or a raw deflate stream without header.
std::string Compress(std::string_view data, ContentEncoding encoding);

}  // namespace web
