/*
 * Lists the local and connected printers and the default printer, and sends raw bytes to a printer
 * as one spooler job. Each spooler call is sized or checked, and a failure becomes a SpoolerError
 * of kind Unreachable, NotFound or Refused, carrying the system's text from LastErrorText.
 * SubmitRawJob opens the printer, starts a document and a page, writes in pieces, closes them in
 * order and deletes the job if any step fails.
 */
#include "platform/Spooler.h"

#include <vector>

#include "platform/windows/Wide.h"
// After windows.h.
#include <winspool.h>

namespace platform {

namespace {

// The system's words for the last error.
std::string LastErrorText() {
    // Read before FormatMessageW runs, since that call can change the last error.
    const DWORD error = ::GetLastError();
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = n > 0 ? windows::Narrow(std::wstring_view(text, n)) : std::string();
    ::LocalFree(text);
    // Trailing line breaks, blanks and periods are cut so the text can follow a colon in a longer
    // message. When nothing is left, "erro" and the number are used instead.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "erro " + std::to_string(error) : message;
}

}  // namespace

PrinterList ListPrinters() {
    PrinterList list;
    DWORD needed = 0;
    DWORD count = 0;
    constexpr DWORD kWhere = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    ::EnumPrintersW(kWhere, nullptr, 4, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    // needed 0 means no printers, so the second call is skipped and the list stays empty.
    if (needed > 0 &&
        ::EnumPrintersW(kWhere, nullptr, 4, buffer.data(), needed, &needed, &count) == 0) {
        throw SpoolerError(SpoolerError::Kind::Unreachable,
                           "O spooler de impressão não respondeu: " + LastErrorText());
    }
    const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    // The needed check keeps the loop from reading an empty buffer if count were nonzero.
    for (DWORD i = 0; i < count && needed > 0; ++i) {
        list.names.push_back(windows::Narrow(printers[i].pPrinterName));
    }
    DWORD size = 0;
    ::GetDefaultPrinterW(nullptr, &size);
    if (size > 0) {
        std::wstring name(size, L'\0');
        if (::GetDefaultPrinterW(name.data(), &size) != 0) {
            // The size returned counts the terminating null, which is dropped from the name.
            name.resize(size > 0 ? size - 1 : 0);
            list.defaultName = windows::Narrow(name);
        }
    }
    return list;
}

int SubmitRawJob(const std::string& printer, const std::string& document, std::string_view data) {
    std::wstring name = windows::Wide(printer);
    HANDLE handle = nullptr;
    if (::OpenPrinterW(name.data(), &handle, nullptr) == 0) {
        const bool missing = ::GetLastError() == ERROR_INVALID_PRINTER_NAME;
        throw SpoolerError(missing ? SpoolerError::Kind::NotFound : SpoolerError::Kind::Refused,
                           LastErrorText());
    }
    std::wstring title = windows::Wide(document);
    std::wstring raw = L"RAW";
    // The RAW data type hands the bytes to the printer as they are, with no conversion by the
    // driver.
    DOC_INFO_1W info{title.data(), nullptr, raw.data()};
    const DWORD job = ::StartDocPrinterW(handle, 1, reinterpret_cast<BYTE*>(&info));
    if (job == 0) {
        const std::string reason = LastErrorText();
        ::ClosePrinter(handle);
        throw SpoolerError(SpoolerError::Kind::Refused, reason);
    }
    // Every answer is checked; a job the spooler took in part is deleted.
    bool ok = ::StartPagePrinter(handle) != 0;
    while (ok && !data.empty()) {
        DWORD written = 0;
        // Pieces of at most 1 MiB keep the size within a DWORD whatever the size of data.
        const auto chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1U << 20));
        // A call that succeeds but writes 0 bytes counts as failure, so the loop cannot spin
        // forever.
        ok = ::WritePrinter(handle, const_cast<char*>(data.data()), chunk, &written) != 0 &&
             written > 0;
        data.remove_prefix(ok ? written : 0);
    }
    ok = ok && ::EndPagePrinter(handle) != 0;
    ok = ok && ::EndDocPrinter(handle) != 0;
    // The error text is read before SetJobW and the other cleanup calls can replace the last
    // error.
    if (!ok) {
        const std::string reason = LastErrorText();
        ::SetJobW(handle, job, 0, nullptr, JOB_CONTROL_DELETE);
        ::EndDocPrinter(handle);
        ::ClosePrinter(handle);
        throw SpoolerError(SpoolerError::Kind::Refused, reason);
    }
    if (::ClosePrinter(handle) == 0) {
        throw SpoolerError(SpoolerError::Kind::Refused, LastErrorText());
    }
    // The job number comes from StartDocPrinterW, which is nonzero here.
    return static_cast<int>(job);
}

}  // namespace platform
