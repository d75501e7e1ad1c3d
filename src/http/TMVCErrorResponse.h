#pragma once

#include <string>
#include <utility>
#include <vector>

// The status and error object every status message and error response carries.
// "data" is always null in this system, so there is no member for it.
struct TMVCErrorResponse {
    std::string ClassName;  // the error's class name; empty for a plain status message
    std::string DetailedMessage;
    int AppErrorCode = 0;
    std::vector<std::string> Items;  // detail lines, each rendered as {"message": ...}
    int StatusCode = 200;
    std::string ReasonString;  // "ok" for 2xx, "error" otherwise
    std::string Message;

    // A status message or an error with the reason string that matches its code.
    static TMVCErrorResponse Make(int statusCode, std::string message, std::string className = {}) {
        TMVCErrorResponse r;
        r.ClassName = std::move(className);
        r.StatusCode = statusCode;
        r.ReasonString = statusCode >= 200 && statusCode < 300 ? "ok" : "error";
        r.Message = std::move(message);
        return r;
    }

    // The compact JSON object, members in lower case in the order above, "data" last.
    std::string ToJson() const;
};
