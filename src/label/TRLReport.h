#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "label/Spooler.h"

class QPainter;

// The banded report engine the label is laid out with: a page of a custom size in millimetres,
// header bands whose contents are measured in pixels at 96 dpi (scaled to the printer's
// resolution when printed) and text labels in them. Only what the label needs.

// An error of a report: its text begins with the report's name ("RLReport1: ...").
class ERLReportError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class TRLAlignment { Left, Center, Right };

struct TRLFont {
    std::string Name = "Arial";
    int Height = 13;  // pixels at 96 dpi
    bool Bold = false;
    std::uint32_t Color = 0x000000;  // 0xRRGGBB
};

// A line of text spanning its band's width.
struct TRLLabel {
    std::string Caption;
    TRLAlignment Alignment = TRLAlignment::Left;
    TRLFont Font;
    int Top = 0;  // pixels at 96 dpi from the band's top
    int Height = 0;
};

// A header band: at the top of the page, as wide as the page less its left margin.
struct TRLBand {
    double LeftMargin = 0;  // mm
    int Height = 0;         // pixels at 96 dpi; the band does not grow with its contents
    std::vector<const TRLLabel*> Controls;
};

struct TRLPageSetup {
    // Millimetres. The report refuses sizes outside kMinPaper..kMaxPaper when it prints.
    int PaperWidth = 210;
    int PaperHeight = 297;
    double LeftMargin = 0;
    double TopMargin = 0;
    double RightMargin = 0;
    double BottomMargin = 0;
};

class TRLReport {
  public:
    static constexpr int kMinPaper = 1;
    static constexpr int kMaxPaper = 1000;

    explicit TRLReport(std::string name) : Name(std::move(name)) {}
    TRLReport(const TRLReport&) = delete;
    TRLReport& operator=(const TRLReport&) = delete;

    std::string Name;
    TRLPageSetup PageSetup;
    TRLFont Font;
    std::string Title;  // the print job's name
    bool ShowDialog = false;
    std::vector<const TRLBand*> Bands;
    // Runs just before the page is drawn.
    std::function<void()> BeforePrint;

    // Prints one page on the selected printer without any dialog. Throws ERLReportError.
    void Print();
    // Shows the page in the modal preview window; only on the program's main thread, where the
    // windows live. Throws ERLReportError.
    void PreviewModal();
    // Draws the page on `painter`, whose device has `dpi` dots per inch.
    void Draw(QPainter& painter, double dpi) const;
};

// The report engine's printer selection, one for the whole process, kept from one report to
// the next. Until a printer is selected it is the system's default printer.
class RLPrinter {
  public:
    RLPrinter() = delete;

    // Selects the installed printer whose name equals `name` without regard to case and returns
    // true; otherwise (also for an empty name) keeps the selection and returns false.
    // Throws label::ESpooler when the printers cannot be listed.
    static bool SetPrinterByName(const std::string& name);
    // The printer reports print on: the selected one, or the default of `printers` (the
    // system's). Throws label::ESpooler when there is neither.
    static std::string PrinterName(const label::ListaDeImpressoras& printers);
    // Forgets the selection (back to the system's default).
    static void Reset();
};
