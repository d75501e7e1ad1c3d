/*
 * Renders TMVCErrorResponse as compact JSON: JsonQuote escapes each string through Boost.JSON's
 * serializer, the numbers come from std::to_string, and "data" is written as a literal null.
 */
#include "http/TMVCErrorResponse.h"

#include <boost/json/serialize.hpp>

#include "http/JsonText.h"

namespace web {

std::string JsonQuote(std::string_view text) {
    return boost::json::serialize(boost::json::string_view(text.data(), text.size()));
}

}  // namespace web

std::string TMVCErrorResponse::ToJson() const {
    using web::JsonQuote;
    std::string out = "{\"classname\":" + JsonQuote(ClassName);
    out += ",\"detailedmessage\":" + JsonQuote(DetailedMessage);
    out += ",\"apperrorcode\":" + std::to_string(AppErrorCode);
    out += ",\"items\":[";
    for (std::size_t i = 0; i < Items.size(); ++i) {
        // The comma goes before every item but the first, so an empty Items gives [].
        out += (i == 0 ? "{\"message\":" : ",{\"message\":") + JsonQuote(Items[i]) + "}";
    }
    out += "],\"statuscode\":" + std::to_string(StatusCode);
    out += ",\"reasonstring\":" + JsonQuote(ReasonString);
    out += ",\"message\":" + JsonQuote(Message);
    out += ",\"data\":null}";
    return out;
}
