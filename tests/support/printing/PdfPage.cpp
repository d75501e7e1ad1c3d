/*
 * Reads the first page of a PDF through poppler's command-line tools and parses their text output:
 * page count and size from pdfinfo, word boxes from pdftotext's bbox markup, font names from
 * pdffonts and a greyscale raster from pdftoppm at dpi_. Every length is converted from points or
 * pixels to millimetres measured from the top left corner. The constructor fills all fields once;
 * Ink, InkRows and Text only read the stored pixels and words afterwards.
 */
#include "support/printing/PdfPage.h"

#include <cstdio>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace support {

namespace {

// A point is 1/72 inch and an inch 25.4 mm, so an A4 width of 595.28 pts gives about 210 mm.
constexpr double kMmPerPoint = 25.4 / 72;
// Grey values 0 to 127 count as ink, 128 to 255 as paper.
constexpr unsigned char kInk = 128;  // darker than this is ink

// Wraps the text in single quotes for the shell; each quote inside becomes '\'' (close, escaped
// quote, reopen), so o'k becomes 'o'\''k'.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string Run(const std::string& command) {
    // Standard error is dropped so only the tool's standard output is parsed; a non-zero exit
    // status throws.
    FILE* out = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (out == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    std::string text;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
        text.append(buffer, n);
    }
    if (::pclose(out) != 0) {
        throw std::runtime_error(command + " failed");
    }
    return text;
}

std::string Unescaped(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities) {
        for (size_t at; (at = text.find(entity)) != std::string::npos;) {
            text.replace(at, std::string(entity).size(), character);
        }
    }
    return text;
}

}  // namespace

PdfPage::PdfPage(const std::filesystem::path& pdf) : pdf_(pdf) {
    const std::string file = Quoted(pdf.string());
    const std::string info = Run("pdfinfo " + file);
    std::smatch match;
    // pages, width and height stay 0 when pdfinfo prints no matching line.
    if (std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))"))) {
        pages = std::stoi(match[1]);
    }
    if (std::regex_search(info, match, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)"))) {
        width = std::stod(match[1]) * kMmPerPoint;
        height = std::stod(match[2]) * kMmPerPoint;
    }

    // -f 1 -l 1 limits the output to the first page and "-" sends it to standard output.
    const std::string boxes = Run("pdftotext -f 1 -l 1 -bbox " + file + " -");
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        words.push_back(PdfWord{Unescaped(m[5]), std::stod(m[1]) * kMmPerPoint,
                                std::stod(m[2]) * kMmPerPoint, std::stod(m[3]) * kMmPerPoint,
                                std::stod(m[4]) * kMmPerPoint});
    }

    std::istringstream table(Run("pdffonts " + file));
    std::string line;
    // Skips the two header lines of pdffonts' table, the column names and the rule beneath them.
    for (int skip = 0; skip < 2 && std::getline(table, line); ++skip) {
    }
    while (std::getline(table, line)) {
        // The font name is the first column, up to the first blank.
        std::string name = line.substr(0, line.find(' '));
        // Embedded subsets carry a six-letter tag: "ABCDEF+LiberationSans".
        if (name.size() > 7 && name[6] == '+') {
            name.erase(0, 7);
        }
        fonts.push_back(name);
    }

    // Without an output file name pdftoppm writes the page to standard output; -gray makes it a
    // binary PGM (P5) image.
    const std::string pgm = Run("pdftoppm -f 1 -l 1 -r " + std::to_string(dpi_) + " -gray " + file);
    std::istringstream header(pgm);
    std::string magic;
    int maxval = 0;
    // A header such as "P5\n1241 1754\n255\n" gives width, height and maximum grey value; get()
    // then consumes the single whitespace byte before the pixel data.
    header >> magic >> columns_ >> rows_ >> maxval;
    header.get();
    if (magic != "P5" || maxval != 255) {
        throw std::runtime_error("pdftoppm gave no grey picture for " + pdf.string());
    }
    const size_t start = static_cast<size_t>(header.tellg());
    pixels_.assign(pgm.begin() + static_cast<std::ptrdiff_t>(start), pgm.end());
    // Pads a short raster with paper white or cuts a long one, so indexing by rows_ * columns_
    // stays inside the vector.
    pixels_.resize(static_cast<size_t>(columns_) * rows_, 255);
}

InkBox PdfPage::Ink(double fromMm, double toMm) const {
    // At 150 dpi one pixel is 25.4 / 150, about 0.169 mm.
    const double mmPerPixel = 25.4 / dpi_;
    InkBox box;
    for (int y = 0; y < rows_; ++y) {
        // A row counts when its centre lies in [fromMm, toMm): row 10's centre is 10.5 * 0.169,
        // about 1.78 mm.
        const double yMm = (y + 0.5) * mmPerPixel;
        if (yMm < fromMm || yMm >= toMm) {
            continue;
        }
        for (int x = 0; x < columns_; ++x) {
            if (pixels_[static_cast<size_t>(y) * columns_ + x] >= kInk) {
                continue;
            }
            const double left = x * mmPerPixel;
            const double top = y * mmPerPixel;
            // The first inked pixel seeds the box, so the min and max that follow start from real
            // coordinates instead of the zero defaults.
            if (!box.any) {
                box = InkBox{true, left, top, left + mmPerPixel, top + mmPerPixel, 0};
            }
            ++box.dark;
            box.left = std::min(box.left, left);
            box.top = std::min(box.top, top);
            box.right = std::max(box.right, left + mmPerPixel);
            box.bottom = std::max(box.bottom, top + mmPerPixel);
        }
    }
    return box;
}

double InkBox::Density() const {
    // The area is in mm² and dark counts pixels; an empty box has area 0 and gives 0 instead of
    // dividing by zero.
    const double area = (right - left) * (bottom - top);
    return area > 0 ? static_cast<double>(dark) / area : 0;
}

std::vector<std::pair<double, double>> PdfPage::InkRows() const {
    const double mmPerPixel = 25.4 / dpi_;
    std::vector<std::pair<double, double>> stripes;
    bool inside = false;
    // The extra pass at y == rows_ scans nothing and counts as blank, closing a stripe that runs
    // to the page's last row.
    for (int y = 0; y <= rows_; ++y) {
        bool inked = false;
        // A row's scan stops at its first inked pixel.
        for (int x = 0; y < rows_ && x < columns_ && !inked; ++x) {
            inked = pixels_[static_cast<size_t>(y) * columns_ + x] < kInk;
        }
        if (inked && !inside) {
            // The bottom stays 0 until the next blank row sets it: inked rows 10 to 19 give (10 *
            // 0.169, 20 * 0.169) mm.
            stripes.emplace_back(y * mmPerPixel, 0);
        }
        if (!inked && inside) {
            stripes.back().second = y * mmPerPixel;
        }
        inside = inked;
    }
    return stripes;
}

std::string PdfPage::Text() const {
    std::string text;
    for (const PdfWord& w : words) {
        // Words keep the order pdftotext listed them in.
        text += (text.empty() ? "" : " ") + w.text;
    }
    return text;
}

}  // namespace support
