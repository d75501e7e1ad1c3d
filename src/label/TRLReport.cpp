/*
 * Lays out and outputs the label report. Print checks the page size and runs BeforePrint. It then
 * opens a Spooler to pick the printer and its resolution, draws the page into an in-memory PDF at
 * that resolution, and hands the PDF to the spooler. PreviewModal draws the same page into Qt's
 * preview window, only on the main thread. Both go through Draw, which turns millimetres and
 * 96-dpi pixels into device dots. RLPrinter holds the process-wide printer name under a mutex; it
 * is set by a case-insensitive match against the spooler's list and read by both paths.
 */
#include "label/TRLReport.h"

#include "label/Spooler.h"

#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

#include <exception>
#include <mutex>

namespace {

constexpr double kDesignDpi = 96.0;
constexpr double kMmPerInch = 25.4;

std::mutex& SelectionLock() {
    static std::mutex lock;
    return lock;
}
// Empty: nothing selected yet, the system's default printer is used.
std::string& Selection() {
    static std::string name;
    return name;
}

// Only ASCII letters are lowered; every other byte, UTF-8 included, is kept, so names that differ
// only in the case of accented letters do not match.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// ExactMatch keeps the custom millimetre size as given instead of letting Qt snap it to a nearby
// standard paper size.
QPageLayout Layout(const TRLPageSetup& setup) {
    return QPageLayout(
        QPageSize(QSizeF(setup.PaperWidth, setup.PaperHeight), QPageSize::Millimeter, QString(),
                  QPageSize::ExactMatch),
        QPageLayout::Portrait,
        QMarginsF(setup.LeftMargin, setup.TopMargin, setup.RightMargin, setup.BottomMargin),
        QPageLayout::Millimeter);
}

// Left, and any value not listed, falls through to AlignLeft.
Qt::Alignment Horizontal(TRLAlignment alignment) {
    switch (alignment) {
        case TRLAlignment::Center:
            return Qt::AlignHCenter;
        case TRLAlignment::Right:
            return Qt::AlignRight;
        case TRLAlignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

}  // namespace

void TRLReport::Draw(QPainter& painter, double dpi) const {
    // At 300 dpi, for example, pixel is 3.125 dots and mm is about 11.81 dots, so a 186 px band is
    // 581.25 dots tall.
    const double pixel = dpi / kDesignDpi;
    const double mm = dpi / kMmPerInch;
    const QRectF page(0, 0, PageSetup.PaperWidth * mm, PageSetup.PaperHeight * mm);
    const QRectF printable =
        page.adjusted(PageSetup.LeftMargin * mm, PageSetup.TopMargin * mm,
                      -PageSetup.RightMargin * mm, -PageSetup.BottomMargin * mm);
    // Bands stack downward from the printable top, each starting where the previous band's fixed
    // height ended, whatever its labels hold.
    double top = printable.top();
    for (const TRLBand* band : Bands) {
        const QRectF area(printable.left() + band->LeftMargin * mm, top,
                          printable.width() - band->LeftMargin * mm, band->Height * pixel);
        painter.save();
        // What does not fit on the page or in the band is cut off, as on paper.
        painter.setClipRect(area.intersected(printable));
        for (const TRLLabel* label : band->Controls) {
            QFont font(QString::fromStdString(label->Font.Name));
            // Point sizes follow the device's resolution: Height px at 96 dpi is 3/4 of that in pt.
            font.setPointSizeF(label->Font.Height * 72.0 / kDesignDpi);
            font.setBold(label->Font.Bold);
            painter.setFont(font);
            painter.setPen(QColor::fromRgb(label->Font.Color));
            const QRectF box(area.left(), area.top() + label->Top * pixel, area.width(),
                             label->Height * pixel);
            // TextSingleLine keeps a newline in a caption from breaking the line, and AlignTop
            // anchors the text at the label's Top.
            painter.drawText(box, Horizontal(label->Alignment) | Qt::AlignTop | Qt::TextSingleLine,
                             QString::fromStdString(label->Caption));
        }
        painter.restore();
        top += area.height();
    }
}

void TRLReport::Print() {
    try {
        // The size is checked first, so a bad CONFIG.ini value fails before any connection to the
        // spooler is made.
        if (PageSetup.PaperWidth < kMinPaper || PageSetup.PaperWidth > kMaxPaper ||
            PageSetup.PaperHeight < kMinPaper || PageSetup.PaperHeight > kMaxPaper) {
            throw ERLReportError(
                "tamanho de página inválido: " + std::to_string(PageSetup.PaperWidth) + " x " +
                std::to_string(PageSetup.PaperHeight) + " mm (largura e altura vão de " +
                std::to_string(kMinPaper) + " a " + std::to_string(kMaxPaper) + " mm)");
        }
        // Drawing text needs a QGuiApplication, so a process without one fails here with a message
        // instead of inside Qt.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            throw ERLReportError("o programa não tem a parte gráfica que desenha a página");
        }
        if (BeforePrint) {
            BeforePrint();
        }
        label::Spooler spooler;
        const std::string printer = RLPrinter::PrinterName(spooler.Impressoras());
        // The PDF is written at the printer's own resolution, so Draw's dots are the printer's
        // dots.
        const int dpi = spooler.Resolucao(printer);

        // The scope ends the painter and destroys the writer and buffer before pdf is read, so
        // EnviarPdf gets the finished document.
        QByteArray pdf;
        {
            QBuffer output(&pdf);
            output.open(QIODevice::WriteOnly);
            QPdfWriter writer(&output);
            writer.setResolution(dpi);
            writer.setPageLayout(Layout(PageSetup));
            writer.setTitle(QString::fromStdString(Title));
            writer.setCreator(QStringLiteral("Talvane"));
            QPainter painter;
            if (!painter.begin(&writer)) {
                throw ERLReportError("não foi possível desenhar a página");
            }
            Draw(painter, dpi);
            painter.end();
        }
        spooler.EnviarPdf(printer, Title, std::string_view(pdf.constData(), pdf.size()),
                          PageSetup.PaperWidth, PageSetup.PaperHeight);
    } catch (const std::exception& e) {
        // Every std::exception, including the size error thrown above and ESpooler, leaves
        // prefixed with the report's name, e.g. "RLReport1: tamanho de página inválido: ...".
        throw ERLReportError(Name + ": " + e.what());
    }
}

void TRLReport::PreviewModal() {
    try {
        // The preview is a widget window, so it needs a QApplication and the thread that owns it.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
            QThread::currentThread() != QCoreApplication::instance()->thread()) {
            throw ERLReportError("a pré-visualização só abre na linha principal do programa");
        }
        if (BeforePrint) {
            BeforePrint();
        }
        QPrinter printer(QPrinter::HighResolution);
        // A temporary Spooler is opened only to read the list; a name Qt's printer list does not
        // know leaves the printer at Qt's choice and the preview still opens.
        if (const QPrinterInfo info = QPrinterInfo::printerInfo(
                QString::fromStdString(RLPrinter::PrinterName(label::Spooler().Impressoras())));
            !info.isNull()) {
            printer.setPrinterName(info.printerName());
        }
        printer.setPageLayout(Layout(PageSetup));
        printer.setDocName(QString::fromStdString(Title));
        QPrintPreviewDialog preview(&printer);
        // Nothing may unwind through Qt's frames: an error of the drawing waits for the window
        // to close and then leaves this call.
        std::exception_ptr error;
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [this, &error](QPrinter* device) {
                             try {
                                 QPainter painter(device);
                                 Draw(painter, device->resolution());
                             } catch (...) {
                                 error = std::current_exception();
                             }
                         });
        // exec blocks until the window closes; error holds the last exception caught while
        // drawing.
        preview.exec();
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        throw ERLReportError(Name + ": " + e.what());
    }
}

bool RLPrinter::SetPrinterByName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    // The list is copied out of a temporary Spooler, so its connection is closed before the names
    // are compared.
    const label::ListaDeImpressoras printers = label::Spooler().Impressoras();
    const std::string wanted = Lower(name);
    for (const std::string& installed : printers.Nomes) {
        if (Lower(installed) == wanted) {
            const std::lock_guard lock(SelectionLock());
            // The installed spelling is stored, not the caller's, so later lookups use the name
            // the system knows.
            Selection() = installed;
            return true;
        }
    }
    return false;
}

std::string RLPrinter::PrinterName(const label::ListaDeImpressoras& printers) {
    {
        // The lock covers only the read of the selection; the fallback to the default needs no
        // shared state.
        const std::lock_guard lock(SelectionLock());
        if (!Selection().empty()) {
            return Selection();
        }
    }
    // With nothing selected and no system default, printing cannot pick a printer and stops with a
    // message pointing to the settings.
    if (printers.Padrao.empty()) {
        throw label::ESpooler(
            "nenhuma impressora escolhida e o sistema não tem impressora padrão: escolha a "
            "impressora nas Configurações");
    }
    return printers.Padrao;
}

void RLPrinter::Reset() {
    const std::lock_guard lock(SelectionLock());
    Selection().clear();
}
