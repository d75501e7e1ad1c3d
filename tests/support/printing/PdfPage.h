#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace support {

// What a PDF file holds, as the poppler tools (pdfinfo, pdftotext, pdffonts, pdftoppm) read it.
// Lengths in millimetres from the page's top left corner.
struct PdfWord {
    std::string text;
    double left, top, right, bottom;
    double CentreX() const { return (left + right) / 2; }
};

struct InkBox {
    bool any = false;
    double left = 0, top = 0, right = 0, bottom = 0;
    long dark = 0;  // inked pixels
    // Inked pixels per square millimetre of the box: bold text is darker than regular text of
    // the same words at any size.
    double Density() const;
    double CentreX() const { return (left + right) / 2; }
};

class PdfPage {
  public:
    // Reads the file's first page. Throws std::runtime_error when the tools cannot read it.
    explicit PdfPage(const std::filesystem::path& pdf);

    int pages = 0;
    double width = 0, height = 0;
    // The words the text layer holds (empty for glyphs drawn as pictures).
    std::vector<PdfWord> words;
    // The names of the fonts the file uses ("LiberationSans-Bold").
    std::vector<std::string> fonts;

    // The dark pixels of the rasterised page within the rows from `fromMm` to `toMm`.
    InkBox Ink(double fromMm, double toMm) const;
    // The page's ink as horizontal stripes: each run of inked rows, top and bottom in mm.
    std::vector<std::pair<double, double>> InkRows() const;
    // The words of the text layer joined with blanks, in reading order.
    std::string Text() const;

  private:
    std::filesystem::path pdf_;
    int dpi_ = 150;
    int columns_ = 0, rows_ = 0;
    std::vector<unsigned char> pixels_;  // grey, one byte per pixel
};

}  // namespace support
